#include "platform/hardware.hpp"

#include "common/text.hpp"

namespace platform {

std::string adapter_name(const AdapterDescription& description) {
    std::string text;
    if (const auto* utf16 = std::get_if<std::u16string>(&description.name)) text = common::utf16_to_utf8(*utf16);
    else text = common::utf8_lossy(std::get<std::string>(description.name));
    while (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
}

}  // namespace platform
