#pragma once
// Answers a request of the page scheme from the embedded page files: the file decompressed, with the
// content type of its extension and the content-security policy; any other path gets no file (404).

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/error.hpp"
#include "desktop/page_files.hpp"

namespace desktop {

struct PageResponse {
    int status = 200;
    std::string reason;         // "OK", "Not Found"
    std::string content_type;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

// The content type of a page file by its extension; unknown extensions are served as bytes.
std::string_view content_type_for(std::string_view path);

common::Result<std::string> brotli_decompress(const unsigned char* data, std::size_t size, std::size_t expected_size);

// `path` is the URL path of the request (no query); `files` the page file table.
PageResponse serve_page_file(std::string_view path, std::span<const EmbeddedFile> files);

}  // namespace desktop
