#pragma once
// The page files and window icons compiled into the executable (written by the page_embed build tool).

#include <cstddef>
#include <span>
#include <string_view>

namespace desktop {

struct EmbeddedFile {
    std::string_view path;       // URL path of a page file ("/index.html"); the pixel size of an icon ("16")
    const unsigned char* data;   // page files: Brotli-compressed; icons: the PNG as it is
    std::size_t size;            // bytes at `data`
    std::size_t original_size;   // bytes once decompressed
};

std::span<const EmbeddedFile> embedded_page_files();
std::span<const EmbeddedFile> embedded_icons();

}  // namespace desktop
