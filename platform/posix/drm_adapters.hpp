#pragma once
// Graphics adapters as the kernel's DRM class folder shows them, with names from a PCI id list.

#include <string>
#include <vector>

#include "platform/hardware.hpp"

namespace platform::posix {

// Reads `<drm_root>/card<N>` entries (connectors and render nodes are skipped); names come from the first
// readable file of `pci_id_files`. Sorted into preference order: hardware adapters before software ones,
// then by dedicated video memory, larger first; card order otherwise.
std::vector<GraphicsAdapter> read_drm_adapters(const std::string& drm_root,
                                               const std::vector<std::string>& pci_id_files,
                                               const std::string& module_root);

}  // namespace platform::posix
