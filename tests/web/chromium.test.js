// The page in Chromium, driven by Playwright from its file on the disk.
'use strict';
const { describe, test, before, after } = require('node:test');
const fs = require('node:fs');
const { pathToFileURL } = require('node:url');
const { chromium } = require('playwright-core');
const { page: pageFile, names, defineSuite, watchExport, inPage } = require('./support');

// Chromium on its own talks to Google's services; these keep it quiet, so
// that any request seen comes from the page.
const quiet = ['--no-sandbox', '--disable-background-networking', '--disable-component-update',
               '--disable-domain-reliability', '--disable-sync', '--no-pings', '--no-first-run',
               '--disable-default-apps', '--disable-features=OptimizationHints,Translate'];

async function makeDriver() {
  const url = pathToFileURL(pageFile).href;
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: quiet });
  const context = await browser.newContext({ acceptDownloads: true });
  const page = await context.newPage();
  const requests = [];
  context.on('request', (request) => requests.push(request.url()));
  let download = null;
  page.on('download', (d) => { download = d; });
  const alert = page.getByRole('alertdialog');

  async function takeDownload() {
    for (let i = 0; i < 200 && !download; i++)
      await page.waitForTimeout(25);
    if (!download)
      return null;
    const bytes = fs.readFileSync(await download.path());
    const name = download.suggestedFilename();
    download = null;
    return { bytes, name };
  }

  let opened = false;
  const driver = {
    // The first case opens the page, every later one starts afresh with
    // Abbrechen, as a treasurer would.
    async open() {
      download = null;
      if (!opened) {
        await page.goto(url);
        await page.waitForSelector('main[data-exports]');
        opened = true;
        return;
      }
      await page.getByRole('button', { name: names.cancel, exact: true }).click();
      await page.waitForFunction(inPage.isFresh);
    },
    async chooseFiles(paths) {
      const [chooser] = await Promise.all([
        page.waitForEvent('filechooser'),
        page.getByRole('button', { name: names.browse, exact: true }).click(),
      ]);
      await chooser.setFiles(paths);
      const member = page.getByRole('textbox', { name: names.member, exact: true });
      await page.waitForFunction((e) => e.value !== '', await member.elementHandle());
    },
    async setText(name, value) {
      await page.getByRole('textbox', { name, exact: true }).fill(value);
    },
    async click(role, name) {
      await page.getByRole(role, { name, exact: true }).check();
    },
    async openMessage() {
      if (!(await alert.isVisible()))
        return null;
      return {
        caption: await alert.locator('h2').innerText(),
        text: await alert.locator('p').innerText(),
      };
    },
    async answerMessage() {
      await alert.getByRole('button').first().click();
    },
    async pageState() {
      return page.evaluate(() => ({
        exports: document.querySelector('main').dataset.exports,
        outcome: document.querySelector('main').dataset.outcome,
      }));
    },
    async pressOk() {
      const before = (await driver.pageState()).exports;
      await page.getByRole('button', { name: names.ok, exact: true }).click();
      const result = await watchExport(driver, before);
      const got = result.outcome === 'completed' ? await takeDownload() : null;
      const note = page.getByRole('note');
      return {
        ...result,
        download: got && got.bytes,
        target: got ? got.name : await page.getByRole('textbox', { name: names.target, exact: true }).inputValue(),
        note: (await note.isVisible()) ? await note.innerText() : '',
      };
    },
    async downloadWholeLines() {
      await page.locator('#result a').click();
      return (await takeDownload()).bytes;
    },
    async requestsBeyondThePage() {
      const resources = await page.evaluate(
        () => performance.getEntriesByType('resource').map((e) => e.name));
      return [...requests, ...resources].filter((u) => u !== url && !u.startsWith('blob:'));
    },
    async fetchOutsideRefused() {
      return page.evaluate(() => fetch('http://127.0.0.1:9/').then(() => false, () => true));
    },
    close: () => browser.close(),
  };
  return driver;
}

describe('Chromium', () => defineSuite({ test, before, after }, makeDriver));
