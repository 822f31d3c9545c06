// Headless Chromium for the browser tests, through puppeteer-core: the
// system's browser (CHROMIUM, or chromium or chromium-browser on PATH), a
// profile of its own in a temporary folder, and nothing fetched in the
// background.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

export function findChromium() {
  if (process.env.CHROMIUM) {
    return process.env.CHROMIUM;
  }
  for (const dir of (process.env.PATH ?? '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(dir, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch {
        // not here
      }
    }
  }
  throw new Error('chromium not found on PATH (Debian: chromium; run tools/install-deps.sh as root) '
    + 'and CHROMIUM is not set');
}

// The browser, and close(), which stops it and removes its profile.
export async function launchChromium(puppeteer) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'playground-chromium-'));
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'];
  if (process.getuid?.() === 0) {
    args.push('--no-sandbox');  // Chromium will not start as root without it
  }
  try {
    const browser = await puppeteer.launch({
      executablePath: findChromium(), headless: true, userDataDir: profile, args,
    });
    const close = async () => {
      try {
        await browser.close();
      } finally {
        fs.rmSync(profile, { recursive: true, force: true });
      }
    };
    return { browser, close };
  } catch (error) {
    fs.rmSync(profile, { recursive: true, force: true });
    throw error;
  }
}
