/*
 * Finds one cover picture in a file TagLib has already opened. embeddedPicture() tells the format
 * by the file object's dynamic type and runs the readers for the tags that format can carry. Each
 * reader hands its pictures to one shared Choice, which copies the bytes of the picture it
 * prefers. The order of the reader calls therefore decides only between pictures of equal rank: a
 * front cover in a later tag still beats another kind of picture in an earlier one.
 */
#include "platform/taglib/embedded_picture.h"

#include <taglib/aifffile.h>
#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpcfile.h>
#include <taglib/mpegfile.h>
#include <taglib/trueaudiofile.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>

#include "platform/taglib/tag_text.h"

namespace orlina {

namespace {

// Keeps the first picture offered, unless a front cover comes later.
class Choice {
public:
    // Offers of a back cover, a front cover and a second front cover leave the first front cover.
    // Empty data is turned away before `haveFront_` is touched, so an empty front cover does not
    // block a real picture that follows.
    void offer(const TagLib::ByteVector& data, const TagLib::String& mime, bool front) {
        if (data.isEmpty() || haveFront_ || (!picture_.bytes.empty() && !front)) return;
        // The length is passed because picture data contains zero bytes. The copy also lets the
        // result outlive the TagLib file.
        picture_.bytes.assign(data.data(), data.size());
        picture_.mime = fromTagLib(mime);
        haveFront_ = front;
    }
    // Moves the picture out, so it is called once, after the last offer.
    EmbeddedPicture take() { return std::move(picture_); }

private:
    EmbeddedPicture picture_;
    // Once true, the choice is final and later offers are ignored.
    bool haveFront_ = false;
};

// A null `tag` means the file has no such tag, and nothing is offered.
void fromId3v2(const TagLib::ID3v2::Tag* tag, Choice& choice) {
    if (!tag) return;
    const auto& frames = tag->frameListMap();
    auto it = frames.find("APIC");
    if (it == frames.end()) return;
    for (const TagLib::ID3v2::Frame* frame : it->second) {
        // A v2.2 tag's PIC frames come as APIC frames with the MIME type made from their format.
        if (const auto* picture = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(frame))
            choice.offer(picture->picture(), picture->mimeType(),
                         picture->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover);
    }
}

// Serves both FLAC's own picture blocks and the pictures of Vorbis comments, which TagLib gives as
// the same type.
void fromFlacPictures(const TagLib::List<TagLib::FLAC::Picture*>& pictures, Choice& choice) {
    for (const TagLib::FLAC::Picture* picture : pictures)
        choice.offer(picture->data(), picture->mimeType(), picture->type() == TagLib::FLAC::Picture::FrontCover);
}

void fromXiph(TagLib::Ogg::XiphComment* comment, Choice& choice) {
    if (comment) fromFlacPictures(comment->pictureList(), choice);
}

// APE keeps a picture as its file name, a zero byte and the picture's bytes.
void fromApe(const TagLib::APE::Tag* tag, Choice& choice) {
    if (!tag) return;
    const auto& items = tag->itemListMap();
    // TagLib keeps APE items under upper-case keys, so the lookup must be spelled this way however
    // the file writes the name.
    auto it = items.find("COVER ART (FRONT)");
    if (it == items.end()) return;
    const TagLib::ByteVector data = it->second.binaryData();
    const int zero = data.find('\0');
    // With "a.jpg", a zero byte and the data, `zero` is 5 and the picture starts at 6. Without a
    // zero byte find() gives -1 and nothing is offered. The item names no MIME type, so that stays
    // empty.
    if (zero >= 0) choice.offer(data.mid(static_cast<unsigned int>(zero) + 1), TagLib::String(), true);
}

void fromAsf(const TagLib::ASF::Tag* tag, Choice& choice) {
    if (!tag) return;
    for (const TagLib::ASF::Attribute& attribute : tag->attribute("WM/Picture")) {
        const TagLib::ASF::Picture picture = attribute.toPicture();
        // An attribute that does not hold a well-formed picture gives an invalid one, which is
        // skipped.
        if (picture.isValid())
            choice.offer(picture.picture(), picture.mimeType(), picture.type() == TagLib::ASF::Picture::FrontCover);
    }
}

void fromMp4(const TagLib::MP4::Tag* tag, Choice& choice) {
    if (!tag || !tag->contains("covr")) return;
    for (const TagLib::MP4::CoverArt& cover : tag->item("covr").toCoverArtList()) {
        // The MIME type is made from the format code; an unlisted format leaves it empty but the
        // picture is still offered.
        const char* mime = cover.format() == TagLib::MP4::CoverArt::PNG    ? "image/png"
                           : cover.format() == TagLib::MP4::CoverArt::JPEG ? "image/jpeg"
                           : cover.format() == TagLib::MP4::CoverArt::GIF  ? "image/gif"
                           : cover.format() == TagLib::MP4::CoverArt::BMP  ? "image/bmp"
                                                                           : "";
        // MP4 does not say which picture is which: the first one is the cover.
        choice.offer(cover.data(), mime, true);
    }
}

}  // namespace

EmbeddedPicture embeddedPicture(TagLib::File& file) {
    using namespace TagLib;
    Choice choice;
    // If the ID3v2 tag holds only a back cover and the APE tag a front cover, the APE picture is
    // returned; with two front covers ID3v2 wins, being read first.
    if (auto* mp3 = dynamic_cast<MPEG::File*>(&file)) {
        fromId3v2(mp3->ID3v2Tag(), choice);
        fromApe(mp3->APETag(), choice);
    } else if (auto* flac = dynamic_cast<FLAC::File*>(&file)) {
        fromFlacPictures(flac->pictureList(), choice);
        fromXiph(flac->xiphComment(), choice);
        fromId3v2(flac->ID3v2Tag(), choice);
    } else if (auto* wav = dynamic_cast<RIFF::WAV::File*>(&file)) {
        fromId3v2(wav->ID3v2Tag(), choice);
    } else if (auto* aiff = dynamic_cast<RIFF::AIFF::File*>(&file)) {
        fromId3v2(aiff->tag(), choice);
    } else if (auto* asf = dynamic_cast<ASF::File*>(&file)) {
        fromAsf(asf->tag(), choice);
    } else if (auto* mp4 = dynamic_cast<MP4::File*>(&file)) {
        fromMp4(mp4->tag(), choice);
    } else if (auto* ape = dynamic_cast<APE::File*>(&file)) {
        fromApe(ape->APETag(), choice);
    } else if (auto* wavPack = dynamic_cast<WavPack::File*>(&file)) {
        fromApe(wavPack->APETag(), choice);
    } else if (auto* mpc = dynamic_cast<MPC::File*>(&file)) {
        fromApe(mpc->APETag(), choice);
    } else if (auto* tta = dynamic_cast<TrueAudio::File*>(&file)) {
        fromId3v2(tta->ID3v2Tag(), choice);
    } else {
        // Ogg Vorbis, Opus, Speex and Ogg FLAC: their tag is a Vorbis comment.
        fromXiph(dynamic_cast<Ogg::XiphComment*>(file.tag()), choice);
    }
    // For a file type not handled above whose tag is no Vorbis comment, the cast gives null,
    // fromXiph() offers nothing and the result is empty.
    return choice.take();
}

}  // namespace orlina
