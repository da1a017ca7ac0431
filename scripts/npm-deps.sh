# Sourced by the scripts that need a folder's npm packages: npm_deps <folder> installs the folder's
# package-lock.json with `npm ci` unless its node_modules already holds exactly those versions.
#
# Several runs may share a checkout's node_modules at the same time. Each holds a shared lock on the
# folder's lock file for as long as its shell (or what it execs) runs; the packages are reinstalled (which
# removes node_modules first) only when they differ from the lock file, and only under the exclusive
# lock, once no other run is using them.

npm_deps_current() {
  (cd "$1" && node -e '
    const fs = require("fs");
    const want = JSON.parse(fs.readFileSync("package-lock.json", "utf8")).packages;
    const have = JSON.parse(fs.readFileSync("node_modules/.package-lock.json", "utf8")).packages;
    const fits = (p) => (!p.os || p.os.includes(process.platform)) && (!p.cpu || p.cpu.includes(process.arch));
    for (const [name, p] of Object.entries(want)) {
      if (!name || (p.optional && !fits(p))) continue; // another platform'"'"'s binary
      if (!have[name] || have[name].version !== p.version || have[name].integrity !== p.integrity) process.exit(1);
    }' 2>/dev/null)
}

npm_deps() {
  local dir
  dir=$(cd "$1" && pwd)
  local fd
  exec {fd}>"${TMPDIR:-/tmp}/sorvane-npm-deps-$(printf %s "$dir" | md5sum | cut -c1-16).lock"
  flock -s "$fd"
  if ! npm_deps_current "$dir"; then
    flock -u "$fd"
    flock -x "$fd"
    npm_deps_current "$dir" || (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
    flock -s "$fd"
  fi
}
