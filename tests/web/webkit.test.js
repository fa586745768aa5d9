// The page in WebKitGTK, Safari's engine: MiniBrowser driven by selenium
// through WebKitWebDriver, on a screen of Xvfb's, from its file on the disk.
'use strict';
const { describe, test, before, after } = require('node:test');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { Builder, By } = require('selenium-webdriver');
const { page: pageFile, names, defineSuite, watchExport, inPage } = require('./support');

const miniBrowser = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

// A screen of its own: MiniBrowser has no headless mode.
function startXvfb() {
  return new Promise((resolve, reject) => {
    const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
                       { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
    xvfb.on('error', reject);
    xvfb.stdio[3].once('data', (data) => resolve({ xvfb, display: ':' + String(data).trim() }));
  });
}

function freePort() {
  return new Promise((resolve) => {
    const server = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function waitFor(check, what, tell = () => '', seconds = 120) {
  // Generous: a loaded CI machine has been seen to take its time.
  for (const deadline = Date.now() + seconds * 1000; Date.now() < deadline;) {
    if (await check())
      return true;
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
  if (tell === null)
    return false;
  throw new Error(`${what} did not happen${tell()}`);
}

async function makeDriver() {
  const url = pathToFileURL(pageFile).href;
  // MiniBrowser saves downloads in the home folder: a fresh one per run.
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'mgx-webkit-'));
  const { xvfb, display } = await startXvfb();
  const port = await freePort();
  const env = { ...process.env, DISPLAY: display, HOME: home, XDG_DOWNLOAD_DIR: home };
  const server = spawn('WebKitWebDriver', [`--port=${port}`], { env, stdio: 'ignore' });
  let webdriver;
  for (let i = 0; i < 100 && !webdriver; i++) {
    try {
      webdriver = await new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities({
        browserName: 'MiniBrowser',
        'webkitgtk:browserOptions': { binary: miniBrowser, args: ['--automation'] },
      }).build();
    } catch (error) {
      if (i === 99)
        throw error;
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }
  const script = (f, ...args) => webdriver.executeScript(`return (${f})(...arguments)`, ...args);

  // WebKitGTK scrolls smoothly: where the page scrolls itself (a focused
  // control after Abbrechen or an export), a click aimed while it moves lands
  // beside its control. It waits until the page stands still.
  async function settled() {
    let last = null;
    await waitFor(async () => {
      const now = await script(() => `${window.scrollX},${window.scrollY}`);
      const still = now === last;
      last = now;
      return still;
    }, 'the end of the page\'s scrolling');
  }

  // A click, until what it does has happened: on a loaded machine the page
  // may still be scrolling when it is aimed, and it lands beside its
  // control. Clicked again only when nothing came of it, so a click that
  // did land is never repeated.
  async function clickUntil(element, done, what) {
    for (let attempt = 1; ; attempt++) {
      await settled();
      await element.click();
      if (await waitFor(done, what, attempt < 5 ? null : () => '', attempt < 5 ? 10 : 120))
        return;
    }
  }

  // Found by accessible name: the element that carries the name, checked for
  // the name and role the engine computes. Kept: Abbrechen keeps the controls.
  const found = new Map();
  async function control(role, name) {
    const key = `${role}:${name}`;
    if (!found.has(key)) {
      const element = await webdriver.findElement(By.css(`[aria-label="${name}"]`));
      if ((await element.getAccessibleName()) !== name || (await element.getAriaRole()) !== role)
        throw new Error(`no ${role} named "${name}"`);
      found.set(key, element);
    }
    return found.get(key);
  }

  // WebKit writes a download under a name of its own and renames it when it
  // is complete: only a file without that ending is the download.
  async function takeDownload() {
    let files = [];
    await waitFor(() => {
      files = fs.readdirSync(home, { withFileTypes: true }).filter((e) => e.isFile())
        .map((e) => e.name);
      return files.length === 1 && !files[0].endsWith('.wkdownload');
    }, 'the download', () => ` (the download folder holds: ${JSON.stringify(files)})`);
    const file = path.join(home, files[0]);
    let size = -1;
    await waitFor(() => {
      const now = fs.statSync(file).size;
      const settled = now === size;
      size = now;
      return settled;
    }, 'the end of the download');
    const bytes = fs.readFileSync(file);
    fs.rmSync(file);
    return { bytes, name: files[0] };
  }

  let opened = false;
  const driver = {
    // The first case opens the page, every later one starts afresh with
    // Abbrechen, as a treasurer would.
    async open() {
      if (!opened) {
        await webdriver.get(url);
        await waitFor(async () => (await script(inPage.pageState)).exports != null,
                      'the start of the page');
        opened = true;
        return;
      }
      await clickUntil(await control('button', names.cancel), () => script(inPage.isFresh),
                       'Abbrechen');
    },
    async chooseFiles(paths) {
      await webdriver.findElement(By.css('input[type=file]')).sendKeys(paths.join('\n'));
      await waitFor(async () => (await script(inPage.shown)).target !== '', 'the choice');
    },
    async setText(name, value) {
      const box = await control('textbox', name);
      await box.clear();
      // A tab typed into the field would move the focus on; it is put in
      // as pasted text would be.
      if (value === '\t')
        await script((e, v) => {
          e.value = v;
          e.dispatchEvent(new Event('input', { bubbles: true }));
        }, box, value);
      else if (value !== '')
        await box.sendKeys(value);
    },
    async click(role, name) {
      const element = await control(role, name);
      if (role !== 'checkbox' && role !== 'radio') {
        await settled();
        await element.click();
        return;
      }
      const before = await element.isSelected();
      await clickUntil(element, async () => (await element.isSelected()) !== before, `${name} ticked`);
    },
    async untick(name) {
      await driver.click('checkbox', name);
    },
    openMessage: () => script(inPage.openMessage),
    async answerMessage() {
      await webdriver.findElement(By.css('dialog[open] button')).click();
    },
    pageState: () => script(inPage.pageState),
    async pressOk() {
      const before = (await driver.pageState()).exports;
      // The export has begun, or has ended, or asks something.
      await clickUntil(await control('button', names.ok), async () => {
        const state = await script(() => ({ busy: document.querySelector('main').getAttribute('aria-busy'),
                                            exports: document.querySelector('main').dataset.exports,
                                            box: Boolean(document.querySelector('dialog[open]')) }));
        return state.busy === 'true' || state.exports !== before || state.box;
      }, 'OK');
      const result = await watchExport(driver, before);
      const got = result.outcome === 'completed' ? await takeDownload() : null;
      const shown = await script(inPage.shown);
      return { ...result, download: got && got.bytes, target: got ? got.name : shown.target,
               workbookBox: shown.workbookBox, note: shown.note };
    },
    result: () => script(inPage.result),
    summary: () => script(inPage.summary),
    async downloadWholeLines() {
      await settled();
      await webdriver.findElement(By.css('#result a')).click();
      return (await takeDownload()).bytes;
    },
    async requestsBeyondThePage() {
      const resources = await script(inPage.resources);
      return resources.filter((u) => !inPage.withinThePage(u, url));
    },
    fetchOutsideRefused: () => script(inPage.fetchOutside),
    async close() {
      await webdriver.quit();
      server.kill();
      xvfb.kill();
      fs.rmSync(home, { recursive: true, force: true });
    },
  };
  return driver;
}

describe('WebKitGTK', () => defineSuite({ test, before, after }, makeDriver, 'WebKitGTK'));
