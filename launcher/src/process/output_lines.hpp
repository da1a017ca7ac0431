#pragma once
// How a reader thread turns the bytes of one output stream into lines.

#include <cstddef>
#include <string>
#include <string_view>

namespace process {

// A line longer than this many bytes is passed on in pieces of at most this many, so a runtime that never
// writes a line feed cannot grow the launcher's memory without bound.
inline constexpr std::size_t max_line_bytes = 64 * 1024;

// Splits a stream into lines: a line ends at LF and loses every CR before it; the stream's last line may
// lack the LF. A longer line than the bound is cut in front of the character that would cross it (a stray
// byte is no character: the cut is then at the bound), so every UTF-8 sequence arrives whole in one piece.
// A cut never makes an empty line: the CRs and LF that end a cut line are not passed on as one. The pieces
// and lines are the same however the bytes are divided into reads.
class LineSplitter {
public:
    // Passes every line (or piece of one) the chunk completes to sink(std::string_view bytes); the bytes
    // are as they came, not yet checked to be UTF-8.
    template <class Sink>
    void feed(std::string_view chunk, Sink&& sink) {
        for (auto lf = chunk.find('\n'); lf != std::string_view::npos; lf = chunk.find('\n')) {
            if (line_.empty()) {
                end_line(chunk.substr(0, lf), sink);  // the whole line is in this chunk
            } else {
                line_.append(chunk.substr(0, lf));
                end_line(line_, sink);
                line_.clear();
            }
            chunk.remove_prefix(lf + 1);
        }
        if (chunk.empty()) return;
        line_.append(chunk);
        line_.erase(0, pass_pieces(line_, sink));
    }

    // The end of the stream: passes the line that is still open.
    template <class Sink>
    void finish(Sink&& sink) {
        if (!line_.empty()) end_line(line_, sink);
        line_.clear();
    }

private:
    template <class Sink>
    void end_line(std::string_view bytes, Sink& sink) {
        bytes.remove_prefix(pass_pieces(bytes, sink));
        while (!bytes.empty() && bytes.back() == '\r') bytes.remove_suffix(1);
        if (!bytes.empty() || !cut_) sink(bytes);
        cut_ = false;
    }

    // Passes pieces from the front while more than the bound remains; returns how many bytes were passed.
    template <class Sink>
    std::size_t pass_pieces(std::string_view bytes, Sink& sink) {
        std::size_t at = 0;
        while (bytes.size() - at > max_line_bytes) {
            const std::size_t cut = cut_point(bytes.substr(at));
            sink(bytes.substr(at, cut));
            at += cut;
            cut_ = true;
        }
        return at;
    }

    // Where to cut bytes longer than the bound: before the sequence that holds the byte at the bound when
    // it begins earlier and reaches that far, else at the bound.
    static std::size_t cut_point(std::string_view bytes) {
        auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
        std::size_t start = max_line_bytes;
        while (start > max_line_bytes - 3 && (at(start) & 0xC0) == 0x80) --start;
        const unsigned char lead = at(start);
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        return start < max_line_bytes && start + length > max_line_bytes ? start : max_line_bytes;
    }

    std::string line_;   // the open line, at most the bound once a chunk has been taken
    bool cut_ = false;   // pieces of the open line have been passed on
};

}  // namespace process
