// The page in Firefox ESR, driven by Puppeteer over WebDriver BiDi from its
// file on the disk.
'use strict';
const { describe, test, before, after } = require('node:test');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const puppeteer = require('puppeteer-core');
const { page: pageFile, names, defineSuite, watchExport, inPage, firefoxDownloads } = require('./support');

async function makeDriver() {
  const url = pathToFileURL(pageFile).href;
  const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'mgx-firefox-'));
  const browser = await puppeteer.launch({
    browser: 'firefox',
    executablePath: '/usr/bin/firefox-esr',
    headless: true,
    extraPrefsFirefox: firefoxDownloads(downloads),
  });
  const page = await browser.newPage();
  const requests = [];
  page.on('request', (request) => requests.push(request.url()));
  // Found once by role and accessible name: the page is opened once, and
  // Abbrechen keeps its controls.
  const found = new Map();
  async function aria(role, name) {
    const key = `${role}:${name}`;
    if (!found.has(key))
      found.set(key, await page.$(`::-p-aria(${name}[role="${role}"])`));
    return found.get(key);
  }

  // The finished download: Firefox writes NAME.part and renames it at the end.
  // Firefox may first write a download under a name of its own (or a
  // .part beside it) and rename it when it is complete: the download is the
  // file of the name the page gave it, once it is the folder's only file.
  // A file of another name is taken after a while, so that the test can say
  // which name came.
  async function takeDownload(name) {
    for (let i = 0; i < 800; i++) {
      const files = fs.readdirSync(downloads);
      const done = files.filter((n) => !n.endsWith('.part'));
      const complete = files.length === 1 && files[0] === name;
      if (complete || (i >= 400 && done.length && done.length === files.length)) {
        const file = path.join(downloads, done[0]);
        const bytes = fs.readFileSync(file);
        fs.rmSync(file);
        return { bytes, name: done[0] };
      }
      await new Promise((resolve) => setTimeout(resolve, 25));
    }
    return null;
  }

  let opened = false;
  const driver = {
    // The first case opens the page, every later one starts afresh with
    // Abbrechen, as a treasurer would.
    async open() {
      for (const name of fs.readdirSync(downloads))
        fs.rmSync(path.join(downloads, name));
      if (!opened) {
        await page.goto(url);
        await page.waitForSelector('main[data-exports]');
        opened = true;
        return;
      }
      await driver.click('button', names.cancel);
      await page.waitForFunction(inPage.isFresh);
    },
    async chooseFiles(paths) {
      const input = await page.$('input[type=file]');
      await input.uploadFile(...paths);
      await page.waitForFunction(() => document.getElementById('Edit1').value !== '');
    },
    async setText(name, value) {
      const box = await aria('textbox', name);
      await box.click();
      await box.evaluate((e) => e.select());
      await page.keyboard.press('Backspace');
      for (const character of value)
        if (character === '\t')
          await page.keyboard.sendCharacter(character);
        else
          await page.keyboard.type(character);
    },
    async click(role, name) {
      await (await aria(role, name)).click();
    },
    async untick(name) {
      await driver.click('checkbox', name);
    },
    openMessage: () => page.evaluate(inPage.openMessage),
    async answerMessage() {
      await (await page.$('dialog[open] button')).click();
    },
    pageState: () => page.evaluate(inPage.pageState),
    async pressOk() {
      const before = (await driver.pageState()).exports;
      await driver.click('button', names.ok);
      const result = await watchExport(driver, before);
      const shown = await page.evaluate(inPage.shown);
      const got = result.outcome === 'completed' ? await takeDownload(shown.target) : null;
      return { ...result, download: got && got.bytes, target: got ? got.name : shown.target,
               workbookBox: shown.workbookBox, note: shown.note };
    },
    result: () => page.evaluate(inPage.result),
    summary: () => page.evaluate(inPage.summary),
    async downloadWholeLines() {
      const link = await page.$('#result a');
      const name = await link.evaluate((a) => a.download);
      await link.click();
      return (await takeDownload(name)).bytes;
    },
    async requestsBeyondThePage() {
      const resources = await page.evaluate(inPage.resources);
      return [...requests, ...resources].filter((u) => !inPage.withinThePage(u, url));
    },
    fetchOutsideRefused: () => page.evaluate(inPage.fetchOutside),
    async close() {
      await browser.close();
      fs.rmSync(downloads, { recursive: true, force: true });
    },
  };
  return driver;
}

describe('Firefox ESR', () => defineSuite({ test, before, after }, makeDriver, 'Firefox ESR'));
