// stage-file-bench SOURCE FOLDER DIGEST: stages SOURCE into FOLDER through the package files' one gate
// (copy into a temporary file, SHA-256 of the copy compared with DIGEST, flush) and moves it into place as
// FOLDER/staged.bin. The size cap is the digest cap, so a 512 MiB file passes. Exit 0 on success.
#include <string>

#include "platform/console.hpp"
#include "platform/file.hpp"
#include "platform/path.hpp"
#include "platform/program_entry.hpp"
#include "runtimes/staging.hpp"

int program_main(int argc, char** argv) {
    if (argc != 4) {
        (void)platform::write_stderr("usage: stage-file-bench SOURCE FOLDER DIGEST\n");
        return 2;
    }
    auto source = platform::File::open_read(argv[1]);
    if (!source) {
        (void)platform::write_stderr(source.error().text() + "\n");
        return 1;
    }
    runtimes::RuntimeFile file{"staged.bin", "", argv[3]};
    auto staged = runtimes::stage_verified_copy(*source, argv[2], file, runtimes::kDigestCap);
    if (!staged) {
        (void)platform::write_stderr(staged.error().text() + "\n");
        return 1;
    }
    if (auto r = staged->persist(platform::join(argv[2], file.name)); !r) {
        (void)platform::write_stderr(r.error().text() + "\n");
        return 1;
    }
    return 0;
}
