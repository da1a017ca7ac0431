// A runtime package installed through the Runtimes view by launcher-host, downloaded from a loopback HTTPS
// server that stands in for the package's vendor: the row shows the download's progress while it
// streams, and the verified file lands in the package's folder.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:https';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { openPage, repoDir } from '../lib/harness.mjs';

const HOST = 'raw.githubusercontent.com';
const DLSS_PATH = '/NVIDIA/DLSS/v310.9.16/lib/Windows_x86_64/rel/nvngx_dlss.dll';

// A throwaway certificate for HOST, which is also the only authority launcher-host trusts.
function makeCertificate(dir) {
  const key = path.join(dir, 'key.pem');
  const cert = path.join(dir, 'cert.pem');
  execFileSync('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', key, '-out', cert, '-days', '1',
    '-subj', `/CN=${HOST}`, '-addext', `subjectAltName=DNS:${HOST}`], { stdio: 'ignore' });
  return { key: readFileSync(key), cert: readFileSync(cert), certFile: cert };
}

test('a package installed from the Runtimes view shows its progress row and lands verified', { timeout: 90_000 }, async () => {
  const dir = mkdtempSync(path.join(tmpdir(), 'sorvane-packages-'));
  const body = Buffer.alloc(256 * 1024, 'd');
  let release;
  const released = new Promise((resolve) => { release = resolve; });
  const tls = makeCertificate(dir);
  const requests = [];
  const server = createServer({ key: tls.key, cert: tls.cert }, async (req, res) => {
    requests.push(req.url);
    if (req.url !== DLSS_PATH) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Length': body.length, 'Content-Type': 'application/octet-stream' });
    res.write(body.subarray(0, 1024));
    await released;
    res.end(body.subarray(1024));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));

  const digest = createHash('sha256').update(body).digest('hex');
  const digests = readFileSync(path.join(repoDir, 'launcher/src/runtimes/catalog_digests.txt'), 'utf8')
    .replace(/^dlss nvngx_dlss\.dll .*$/m, `dlss nvngx_dlss.dll ${digest}`);
  const digestsFile = path.join(dir, 'digests.txt');
  writeFileSync(digestsFile, digests);

  const app = await openPage({
    backend: 'real',
    storage: { 'sorvane.setupSeen': '1' },
    hostEnv: {
      SORVANE_TEST_CA_FILE: tls.certFile,
      SORVANE_TEST_CONNECT_TO: `${HOST}=127.0.0.1:${server.address().port}`,
      SORVANE_TEST_CATALOG_DIGESTS: digestsFile,
    },
  });
  try {
    await app.waitForCall('hardware_info', { timeout: 30_000 });
    const runtime = path.join(app.host.dir, 'runtime');
    mkdirSync(runtime, { recursive: true });
    writeFileSync(path.join(runtime, 'sorvane.exe'), 'runtime');
    await app.page.evaluate((file) => { window.__SORVANE_PAGE__.state.workingConfig.paths.kelnExe = file; }, path.join(runtime, 'sorvane.exe'));
    await app.page.click('#tab-Runtimes');
    await app.page.waitForFunction(() => document.querySelectorAll('[data-package-row]').length === 9);
    assert.equal(await app.page.textContent('#runtimes-pill'), '0/9 Verified');
    assert.equal(await app.page.textContent('[data-runtime="all"]'), 'Install All Missing (9)');

    await app.page.click('[data-package-row="dlss"] [data-runtime="dlss"]');
    await app.page.waitForFunction(() => {
      const row = document.querySelector('[data-package-row="dlss"]');
      return !row.querySelector('[data-role="progress"]').hidden
        && row.querySelector('[data-role="progress-label"]').textContent.startsWith('nvngx_dlss.dll · ');
    }, null, { timeout: 15_000 });
    const row = '[data-package-row="dlss"]';
    assert.equal(await app.page.textContent(`${row} [data-role="badge"]`), 'Downloading');
    assert.match(await app.page.textContent(`${row} [data-role="progress-label"]`), / \/ 256 KiB$/);
    assert.match(await app.page.textContent(`${row} [data-role="progress-percent"]`), /^\d+%$/);
    assert.equal(await app.page.isDisabled('[data-runtime="all"]'), true, 'nothing else installs meanwhile');

    release();
    await app.page.waitForFunction(() => document.querySelector('#notice:not([hidden]) .notice-text')?.textContent === 'Runtime installation complete.', null, { timeout: 15_000 });
    assert.equal(await app.page.isHidden(`${row} [data-role="progress"]`), true);
    assert.equal(await app.page.textContent(`${row} [data-role="badge"]`), 'SHA-256 Verified');
    assert.equal(await app.page.textContent('#runtimes-pill'), '1/9 Verified');
    assert.ok(readFileSync(path.join(runtime, 'dlss', 'nvngx_dlss.dll')).equals(body));
    assert.deepEqual(requests, [DLSS_PATH]);
    assert.deepEqual(app.errors, []);
  } finally {
    release();
    await app.close();
    server.closeAllConnections();
    await new Promise((resolve) => server.close(resolve));
    rmSync(dir, { recursive: true, force: true });
  }
});
