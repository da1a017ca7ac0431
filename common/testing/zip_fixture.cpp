#include "testing/zip_fixture.hpp"

#include <stdexcept>

#include "platform/file.hpp"
#include "platform/fs.hpp"
#include "platform/process.hpp"

namespace testing_support {

void make_zip(const std::string& path, const nlohmann::json& members) {
    std::string listing = path + ".members.json";
    {
        auto f = platform::File::create_new(listing);
        if (!f || !f->write_all(members.dump()) || !f->close()) throw std::runtime_error("cannot write " + listing);
    }
    platform::RunRequest req;
    req.argv = {"python3", SORVANE_MAKE_ZIP_SCRIPT, path, listing};
    auto r = platform::run_captured(req);
    (void)platform::remove_file(listing);
    if (!r || r->exit_code != 0) throw std::runtime_error("make_zip.py failed: " + (r ? r->err : r.error().text()));
}

}  // namespace testing_support
