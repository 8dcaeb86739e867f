#include "platform/pulse/sample_buffer.h"

#include <sys/mman.h>

#include <cstdlib>
#include <utility>

// Under AddressSanitizer the heap is used instead of anonymous mappings, so that a write past
// the end of the samples is caught at once rather than landing silently in the mapping's slack.
#if defined(__SANITIZE_ADDRESS__)
#define ORLINA_SAMPLES_ON_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORLINA_SAMPLES_ON_HEAP 1
#endif
#endif

namespace orlina {

SampleBuffer::~SampleBuffer() { release(); }

SampleBuffer::SampleBuffer(SampleBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), capacity_(std::exchange(other.capacity_, 0)) {}

SampleBuffer& SampleBuffer::operator=(SampleBuffer&& other) noexcept {
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

void SampleBuffer::release() {
    if (!data_) return;
#ifdef ORLINA_SAMPLES_ON_HEAP
    std::free(data_);
#else
    munmap(data_, capacity_);
#endif
    data_ = nullptr;
    capacity_ = 0;
}

#ifdef ORLINA_SAMPLES_ON_HEAP

bool SampleBuffer::reserve(size_t bytes) {
    if (bytes <= capacity_) return true;
    void* grown = std::realloc(data_, bytes);
    if (!grown) return false;
    data_ = static_cast<uint8_t*>(grown);
    capacity_ = bytes;
    return true;
}

void SampleBuffer::shrinkTo(size_t bytes) {
    if (bytes >= capacity_) return;
    if (bytes == 0) {
        release();
        return;
    }
    if (void* shrunk = std::realloc(data_, bytes)) {
        data_ = static_cast<uint8_t*>(shrunk);
        capacity_ = bytes;
    }
}

#else

namespace {
size_t pageRound(size_t bytes) {
    const size_t page = 4096;
    return (bytes + page - 1) / page * page;
}
}  // namespace

bool SampleBuffer::reserve(size_t bytes) {
    if (bytes <= capacity_) return true;
    if (bytes > SIZE_MAX / 2) return false;
    const size_t wanted = pageRound(bytes);
    void* mapped;
    if (data_) {
        mapped = mremap(data_, capacity_, wanted, MREMAP_MAYMOVE);
    } else {
        mapped = mmap(nullptr, wanted, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                      -1, 0);
    }
    if (mapped == MAP_FAILED) return false;
    // Huge pages cut the page faults of filling tens of megabytes by a factor of 512.
    madvise(mapped, wanted, MADV_HUGEPAGE);
    data_ = static_cast<uint8_t*>(mapped);
    capacity_ = wanted;
    return true;
}

void SampleBuffer::shrinkTo(size_t bytes) {
    const size_t kept = pageRound(bytes);
    if (kept >= capacity_) return;
    if (kept == 0) {
        release();
        return;
    }
    munmap(data_ + kept, capacity_ - kept);
    capacity_ = kept;
}

#endif

}  // namespace orlina
