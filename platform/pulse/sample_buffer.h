// Raw memory for decoded samples. Pages are taken from the kernel as they are first written and
// given back the moment the buffer dies, so a replaced sound never lingers in the heap and a
// capacity reserved for a stream of unknown length costs nothing until it is filled.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orlina {

class SampleBuffer {
public:
    SampleBuffer() = default;
    ~SampleBuffer();
    SampleBuffer(SampleBuffer&& other) noexcept;
    SampleBuffer& operator=(SampleBuffer&& other) noexcept;
    SampleBuffer(const SampleBuffer&) = delete;
    SampleBuffer& operator=(const SampleBuffer&) = delete;

    // Makes room for at least `bytes`, keeping what is written; false when memory is refused.
    bool reserve(size_t bytes);
    // Gives back the capacity beyond `bytes`.
    void shrinkTo(size_t bytes);

    uint8_t* data() { return data_; }
    const uint8_t* data() const { return data_; }
    size_t capacity() const { return capacity_; }

private:
    void release();
    uint8_t* data_ = nullptr;
    size_t capacity_ = 0;
};

}  // namespace orlina
