// A length-limited byte string: the kit's strings are code page 437 bytes of
// at most N characters, and a longer value is cut when it is stored, so no
// field can outgrow its width.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

template <std::size_t N>
class ShortString {
    static_assert(N >= 1 && N <= 255, "strings hold at most 255 characters");

public:
    static constexpr std::size_t capacity = N;

    ShortString() = default;
    ShortString(std::string_view text) { assign(text); }
    ShortString(const char* text) { assign(std::string_view(text)); }
    ShortString(const std::string& text) { assign(std::string_view(text)); }
    template <std::size_t M>
    ShortString(const ShortString<M>& other) { assign(other.view()); }

    ShortString& operator=(std::string_view text) { assign(text); return *this; }
    ShortString& operator=(const char* text) { assign(std::string_view(text)); return *this; }
    ShortString& operator=(const std::string& text) { assign(std::string_view(text)); return *this; }

    void assign(std::string_view text) {
        length_ = std::min(text.size(), N);
        std::copy_n(text.data(), length_, bytes_);
    }
    // Appends as much of the text as still fits.
    ShortString& operator+=(std::string_view text) {
        std::size_t room = N - length_;
        std::size_t n = std::min(room, text.size());
        std::copy_n(text.data(), n, bytes_ + length_);
        length_ += n;
        return *this;
    }
    ShortString& operator+=(char c) {
        if (length_ < N) bytes_[length_++] = c;
        return *this;
    }

    std::size_t size() const { return length_; }
    std::size_t length() const { return length_; }
    bool empty() const { return length_ == 0; }
    void clear() { length_ = 0; }
    // Keeps the first n characters.
    void truncate(std::size_t n) { length_ = std::min(length_, n); }
    void eraseFirst() { if (length_ > 0) { std::copy(bytes_ + 1, bytes_ + length_, bytes_); --length_; } }
    void popBack() { if (length_ > 0) --length_; }

    char operator[](std::size_t i) const { return bytes_[i]; }
    char& operator[](std::size_t i) { return bytes_[i]; }
    const char* data() const { return bytes_; }

    std::string_view view() const { return std::string_view(bytes_, length_); }
    operator std::string_view() const { return view(); }
    std::string str() const { return std::string(bytes_, length_); }

    friend bool operator==(const ShortString& a, std::string_view b) { return a.view() == b; }

private:
    std::size_t length_ = 0;
    char bytes_[N] = {};
};

// The general string of the kit: at most 255 characters.
using String = ShortString<255>;
