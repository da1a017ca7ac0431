/*
 * Answers a page request from the embedded file table: serve_page_file finds the path, has the
 * file decompressed and labels it by extension. A file that is not found and one that fails to
 * decompress both end in the same 404 with an empty body.
 */
#include "desktop/page_request.hpp"

#include <brotli/decode.h>

#include <array>

#include "desktop/content_policy.hpp"

namespace desktop {

std::string_view content_type_for(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kTypes{{
        {".html", "text/html"},
        {".js", "text/javascript"},
        {".css", "text/css"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".svg", "image/svg+xml"},
        {".woff2", "font/woff2"},
        {".json", "application/json"},
        {".ico", "image/x-icon"},
        {".webp", "image/webp"},
    }};
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    // A dot counts only after the last slash: "/app.min.js" yields ".js", while "/v1.2/readme" has
    // no extension and is served as bytes.
    if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
        const auto ext = path.substr(dot);
        for (const auto& [suffix, type] : kTypes)
            if (ext == suffix) return type;
    }
    return "application/octet-stream";
}

common::Result<std::string> brotli_decompress(const unsigned char* data, std::size_t size, std::size_t expected_size) {
    std::string out(expected_size, '\0');
    // Holds the buffer's capacity going in and the bytes written coming out. Longer data makes the
    // decoder fail; shorter data is caught by the comparison.
    std::size_t decoded = out.size();
    const auto result = BrotliDecoderDecompress(size, data, &decoded, reinterpret_cast<uint8_t*>(out.data()));
    if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != expected_size)
        return common::fail("The embedded page file is damaged");
    return out;
}

PageResponse serve_page_file(std::string_view path, std::span<const EmbeddedFile> files) {
    PageResponse response;
    // Set before the lookup, so the 404 carries these headers too.
    response.headers.emplace_back("Content-Security-Policy", std::string(kContentSecurityPolicy));
    response.headers.emplace_back("Cache-Control", "no-store");
    for (const auto& file : files) {
        if (file.path != path) continue;
        auto body = brotli_decompress(file.data, file.size, file.original_size);
        if (!body) break;
        response.status = 200;
        response.reason = "OK";
        response.content_type = std::string(content_type_for(path));
        response.body = std::move(*body);
        return response;
    }
    response.status = 404;
    response.reason = "Not Found";
    response.content_type = "text/plain";
    return response;
}

}  // namespace desktop
