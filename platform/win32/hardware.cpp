// What DXGI, the memory status, the system information and the kernel's version report.
#include <windows.h>

#include <dxgi1_6.h>

#include <fmt/format.h>

#include "platform/hardware.hpp"

namespace platform {

namespace {

// Holds one COM interface and releases it when dropped.
template <class T>
class Com {
public:
    Com() = default;
    // A copy would hold the same pointer without a reference of its own, and both destructors
    // would release it.
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    ~Com() { reset(); }
    void reset() {
        if (p_) p_->Release();
        p_ = nullptr;
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    // Releases what is held before handing out the slot, because the callee overwrites the pointer
    // without looking at it.
    T** put() {
        reset();
        return &p_;
    }
    void** put_void() { return reinterpret_cast<void**>(put()); }

private:
    T* p_ = nullptr;
};

// The user-mode driver version as DXGI reports it: four 16-bit parts, most significant first.
std::optional<std::string> driver_version(IDXGIAdapter1* adapter) {
    LARGE_INTEGER version{};
    if (FAILED(adapter->CheckInterfaceSupport(__uuidof(IDXGIDevice), &version))) return std::nullopt;
    // Each 32-bit half carries two parts: a high half of 0x001F0000 and a low half of 0x000F11F9
    // give "31.0.15.4601".
    const auto high = static_cast<std::uint32_t>(version.HighPart);
    const auto low = static_cast<std::uint32_t>(version.LowPart);
    return fmt::format("{}.{}.{}.{}", high >> 16, high & 0xFFFF, low >> 16, low & 0xFFFF);
}

// The description and the driver version are asked for separately, so either can be missing while
// the other is filled in.
GraphicsAdapter describe(IDXGIAdapter1* adapter) {
    GraphicsAdapter out;
    DXGI_ADAPTER_DESC1 desc{};
    if (SUCCEEDED(adapter->GetDesc1(&desc))) {
        AdapterDescription d;
        static_assert(sizeof(WCHAR) == sizeof(char16_t));
        d.name = std::u16string(reinterpret_cast<const char16_t*>(desc.Description), std::size(desc.Description));
        d.vendor_id = desc.VendorId;
        d.dedicated_video_memory = desc.DedicatedVideoMemory;
        d.software = (desc.Flags & DXGI_ADAPTER_FLAG_SOFTWARE) != 0;
        out.description = std::move(d);
    }
    out.driver_version = driver_version(adapter);
    return out;
}

}  // namespace

// Keeps the order in which DXGI lists the adapters. Without a factory the list is empty, which a
// caller can't tell from a machine without adapters.
std::vector<GraphicsAdapter> list_graphics_adapters() {
    std::vector<GraphicsAdapter> adapters;
    Com<IDXGIFactory1> factory;
    if (FAILED(CreateDXGIFactory1(__uuidof(IDXGIFactory1), factory.put_void())) || !factory) return adapters;
    Com<IDXGIFactory6> by_preference;
    // Older systems lack IDXGIFactory6; an empty by_preference then sends the loop to
    // EnumAdapters1, which takes no preference.
    if (FAILED(factory->QueryInterface(__uuidof(IDXGIFactory6), by_preference.put_void()))) by_preference.reset();
    for (UINT index = 0;; ++index) {
        // Declared inside the loop so that each adapter is released before the next index is asked
        // for.
        Com<IDXGIAdapter1> adapter;
        HRESULT hr = by_preference
                         ? by_preference->EnumAdapterByGpuPreference(index, DXGI_GPU_PREFERENCE_HIGH_PERFORMANCE,
                                                                     __uuidof(IDXGIAdapter1), adapter.put_void())
                         : factory->EnumAdapters1(index, adapter.put());
        // The end of the list reports DXGI_ERROR_NOT_FOUND; any failure ends the walk.
        if (FAILED(hr) || !adapter) break;
        adapters.push_back(describe(adapter.get()));
    }
    return adapters;
}

std::optional<std::uint64_t> total_physical_memory() {
    MEMORYSTATUSEX status{};
    // GlobalMemoryStatusEx fails unless dwLength holds the structure's size beforehand.
    status.dwLength = sizeof(status);
    if (!GlobalMemoryStatusEx(&status) || status.ullTotalPhys == 0) return std::nullopt;
    return status.ullTotalPhys;
}

unsigned logical_processor_count() {
    SYSTEM_INFO info{};
    // GetSystemInfo counts the processors of the current processor group, which holds 64 at most.
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors;
}

// The early returns leave the family set but not the numbers, so a caller has to look at known
// before using them.
OsVersion os_version() {
    OsVersion version;
    version.family = "Windows";
    // RtlGetVersion reports the real version; GetVersionExW answers what the program's manifest claims.
    using RtlGetVersionFn = LONG(WINAPI*)(PRTL_OSVERSIONINFOW);
    // ntdll.dll is mapped into every Win32 process, so it needs no loading; this handle adds no
    // reference and must not be freed.
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (!ntdll) return version;
    auto get_version =
        reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "RtlGetVersion")));
    if (!get_version) return version;
    RTL_OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof(info);
    // An NTSTATUS is negative on failure, so zero and positive values pass.
    if (get_version(&info) < 0) return version;
    version.known = true;
    version.major = info.dwMajorVersion;
    version.minor = info.dwMinorVersion;
    version.build = info.dwBuildNumber;
    return version;
}

}  // namespace platform
