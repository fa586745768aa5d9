// A real drag onto the page, as from a file manager: an X11 drag under Xvfb
// from a small GTK drag source (drag-source.py) onto the headed browser that
// shows the page from its file on the disk. Only such a drop takes the path
// a treasurer's drop takes in the browser (its entries, its files); one made
// by script does not.
'use strict';
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync, spawn, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const readline = require('node:readline');
const { pathToFileURL } = require('node:url');
const { chromium } = require('playwright-core');
const puppeteer = require('puppeteer-core');
const { page: pageFile, examples, cli, firefoxDownloads } = require('./support');

const dragSource = path.join(__dirname, 'drag-source.py');
const url = pathToFileURL(pageFile).href;
// The browser's window fills the screen's upper left, the drag source sits
// below right of it; the drop lands in the middle of the page.
const screen = { width: 1280, height: 1024 };
const windowSize = { width: 1000, height: 700 };
const sourceAt = { x: 1100, y: 850 };
const dropAt = { x: 500, y: 380 };

function startXvfb() {
  return new Promise((resolve, reject) => {
    const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0',
                                `${screen.width}x${screen.height}x24`, '-nolisten', 'tcp'],
                       { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
    xvfb.on('error', reject);
    xvfb.stdio[3].once('data', (data) => resolve({ xvfb, display: ':' + String(data).trim() }));
  });
}

const pause = () => new Promise((resolve) => setTimeout(resolve, 20));

// Waits for Check to hold, as long as a loaded machine may take.
async function until(check, what) {
  for (const deadline = Date.now() + 60000; Date.now() < deadline; await pause())
    if (await check())
      return;
  throw new Error(`${what} did not happen`);
}

// Drags Paths from the GTK source onto the page, with the mouse as a hand
// would: pressed on the source, moved until the drag begins, moved onto the
// page until the page shows the files are over it, released there.
async function drag(env, page, paths) {
  const source = spawn('/usr/bin/python3', [dragSource, String(sourceAt.x), String(sourceAt.y),
                                            ...paths], { env, stdio: ['ignore', 'pipe', 'inherit'] });
  const heard = new Set();
  readline.createInterface({ input: source.stdout }).on('line', (line) => heard.add(line));
  const mouse = (...args) => execFileSync('xdotool', args.map(String), { env });
  try {
    await until(() => heard.has('ready'), 'the drag source\'s window');
    const start = { x: sourceAt.x + 40, y: sourceAt.y + 40 };
    mouse('mousemove', start.x, start.y);
    mouse('mousedown', 1);
    for (let step = 1; !heard.has('begin'); step++) {
      assert.ok(step < 500, 'the drag did not begin');
      mouse('mousemove', start.x - (step % 40), start.y - (step % 40));
      await pause();
    }
    const steps = 30;
    for (let step = 1; step <= steps; step++) {
      mouse('mousemove', Math.round(start.x + (dropAt.x - start.x) * step / steps),
            Math.round(start.y + (dropAt.y - start.y) * step / steps));
      await pause();
    }
    const over = () => page.evaluate(() => document.getElementById('form').classList.contains('dragging'));
    for (let step = 0; !(await over()); step++) {
      assert.ok(step < 1000, 'the page never showed the files over it');
      mouse('mousemove', dropAt.x + (step % 2), dropAt.y);
      await pause();
    }
    mouse('mouseup', 1);
    await until(() => heard.has('end'), 'the end of the drag');
  } finally {
    source.kill();
  }
}

// The engines, each headed on the screen, with what the test needs of it.
const engines = [
  {
    name: 'Chromium',
    async launch(env) {
      const browser = await chromium.launch({
        executablePath: '/usr/bin/chromium', headless: false, env,
        args: ['--no-sandbox', '--ozone-platform=x11', '--window-position=0,0',
               `--window-size=${windowSize.width},${windowSize.height}`, '--no-first-run',
               '--disable-background-networking', '--disable-component-update', '--disable-sync'],
      });
      const page = await (await browser.newContext({ acceptDownloads: true, viewport: null }))
        .newPage();
      let download = null;
      page.on('download', (d) => { download = d; });
      return {
        page,
        forget: () => { download = null; },
        async download() {
          await until(() => download, 'the download');
          return fs.readFileSync(await download.path());
        },
        close: () => browser.close(),
      };
    },
  },
  {
    name: 'Firefox ESR',
    async launch(env) {
      const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'mgx-drag-firefox-'));
      const browser = await puppeteer.launch({
        browser: 'firefox', executablePath: '/usr/bin/firefox-esr', headless: false, env,
        defaultViewport: null,
        args: ['-width', String(windowSize.width), '-height', String(windowSize.height)],
        extraPrefsFirefox: firefoxDownloads(downloads),
      });
      const page = await browser.newPage();
      const done = () => fs.readdirSync(downloads).filter((n) => !n.endsWith('.part'));
      return {
        page,
        forget: () => {
          for (const name of fs.readdirSync(downloads))
            fs.rmSync(path.join(downloads, name));
        },
        async download() {
          // Firefox renames the finished download to the page's name.
          await until(() => fs.readdirSync(downloads).length === 1 && done().length === 1,
                      'the download');
          return fs.readFileSync(path.join(downloads, done()[0]));
        },
        async close() {
          await browser.close();
          fs.rmSync(downloads, { recursive: true, force: true });
        },
      };
    },
  },
];

// What is dragged, and what the page makes of it in each engine: the
// export, or a note that names what the browser did not open.
const cases = [
  { label: 'Mitglieder- und Beitragssatzdatei', folder: 'dateien',
    drag: ['MITGLIED.MGB', 'MITGLIED.BTR'], expect: { 'Chromium': 'export', 'Firefox ESR': 'export' } },
  // Chromium opens no dropped folder for a page from the disk.
  { label: 'ein Ordner mit beiden Dateien', folder: 'Kasse 2024', drag: [''],
    expect: { 'Chromium': 'note', 'Firefox ESR': 'export' } },
];

// The command line's text file of the examples, with the page's defaults
// and a separator that splits no line.
function cliExport(folder) {
  const target = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'mgx-drag-cli-')), 'out.txt');
  const run = spawnSync(cli, ['-y', '-s', '|', 'MITGLIED.MGB', target], { cwd: folder });
  assert.equal(run.status, 0, String(run.stderr));
  const bytes = fs.readFileSync(target);
  fs.rmSync(path.dirname(target), { recursive: true });
  return bytes;
}

for (const engine of engines)
  describe(`Ziehen und Ablegen aus einem Dateimanager: ${engine.name}`, () => {
    let xvfb;
    let env;
    let browser;
    let dir;
    before(async () => {
      dir = fs.mkdtempSync(path.join(os.tmpdir(), 'mgx-drag-'));
      for (const folder of ['dateien', 'Kasse 2024']) {
        fs.mkdirSync(path.join(dir, folder));
        for (const name of ['MITGLIED.MGB', 'MITGLIED.BTR'])
          fs.copyFileSync(path.join(examples, name), path.join(dir, folder, name));
      }
      const started = await startXvfb();
      xvfb = started.xvfb;
      env = { ...process.env, DISPLAY: started.display };
      browser = await engine.launch(env);
    });
    after(async () => {
      if (browser)
        await browser.close();
      if (xvfb)
        xvfb.kill();
      if (dir)
        fs.rmSync(dir, { recursive: true, force: true });
    });

    for (const c of cases)
      test(c.label, async () => {
        const { page } = browser;
        browser.forget();
        await page.goto(url);
        await page.waitForFunction(() => document.querySelector('main').dataset.exports === '0');
        await drag(env, page, c.drag.map((name) => path.join(dir, c.folder, name)));
        const shown = () => page.evaluate(() => ({
          member: document.getElementById('Edit1').value,
          note: document.getElementById('note').hidden ? '' : document.getElementById('note').textContent,
        }));
        await until(async () => { const s = await shown(); return s.member || s.note; },
                    'a member file or a note');
        if (c.expect[engine.name] === 'note') {
          const s = await shown();
          assert.equal(s.member, '');
          assert.match(s.note, /"Kasse 2024"/);
          assert.match(s.note, /selbst hierher/);
          return;
        }
        assert.deepEqual(await shown(), { member: 'MITGLIED.MGB', note: '' });
        await page.evaluate(() => {
          const separator = document.getElementById('Edit3');
          separator.value = '|';
          separator.dispatchEvent(new Event('input', { bubbles: true }));
          document.getElementById('BitBtn1').click();
        });
        await page.waitForFunction(() => document.querySelector('main').dataset.exports === '1');
        assert.equal(await page.evaluate(() => document.querySelector('main').dataset.outcome),
                     'completed');
        const bytes = await browser.download();
        assert.ok(bytes.equals(cliExport(path.join(dir, c.folder))),
                  'the export of the dropped files differs from the command line\'s');
      });
  });
