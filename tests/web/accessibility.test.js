// The page for a keyboard, a screen reader and forced colours: axe-core in
// Chromium and Firefox in each state the page passes through, and what axe
// does not see (the default button in forced colours, a long message on a
// narrow screen, the preview's columns at 900 px).
'use strict';
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { chromium } = require('playwright-core');
const puppeteer = require('puppeteer-core');
const { page: pageFile, examples, firefoxDownloads } = require('./support');

const url = pathToFileURL(pageFile).href;
const axeSource = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
const memberFiles = [path.join(examples, 'MITGLIED.MGB'), path.join(examples, 'MITGLIED.BTR')];

// The engines, each with the few operations the states need.
const engines = [
  {
    name: 'Chromium',
    async launch() {
      const browser = await chromium.launch({ executablePath: '/usr/bin/chromium',
                                              args: ['--no-sandbox'] });
      const page = await (await browser.newContext({ acceptDownloads: true })).newPage();
      return {
        page,
        choose: (paths) => page.locator('input[type=file]').setInputFiles(paths),
        close: () => browser.close(),
      };
    },
  },
  {
    name: 'Firefox ESR',
    async launch() {
      const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'mgx-axe-firefox-'));
      const browser = await puppeteer.launch({
        browser: 'firefox', executablePath: '/usr/bin/firefox-esr', headless: true,
        extraPrefsFirefox: firefoxDownloads(downloads),
      });
      const page = await browser.newPage();
      return {
        page,
        choose: async (paths) => (await page.$('input[type=file]')).uploadFile(...paths),
        async close() {
          await browser.close();
          fs.rmSync(downloads, { recursive: true, force: true });
        },
      };
    },
  },
];

const inPage = {
  started: () => document.querySelector('main').dataset.exports === '0',
  chosen: () => document.getElementById('Edit1').value !== '',
  previewShown: () => !document.getElementById('preview').hidden &&
    document.querySelectorAll('#preview-table tr').length > 1,
  dialogOpen: () => Boolean(document.querySelector('dialog[open]')),
  exported: () => document.querySelector('main').dataset.exports === '1' &&
    !document.getElementById('result').hidden,
  clickOk: () => document.getElementById('BitBtn1').click(),
  answer: () => document.querySelector('dialog[open] button').click(),
  // The separator no field of the examples holds: no warning comes.
  quietSeparator: () => {
    const separator = document.getElementById('Edit3');
    separator.value = '|';
    separator.dispatchEvent(new Event('input', { bubbles: true }));
  },
};

// The states, each reached from the one before, as a treasurer goes.
const states = [
  { name: 'leer', reach: async () => {} },
  { name: 'Dateien gewählt', reach: async (b) => {
    await b.choose(memberFiles);
    await b.page.waitForFunction(inPage.chosen);
  } },
  { name: 'Vorschau', reach: async (b) => b.page.waitForFunction(inPage.previewShown) },
  { name: 'Meldung', reach: async (b) => {
    // The target as the member file: the check's message box.
    await b.page.evaluate(() => {
      const target = document.getElementById('Edit2');
      target.value = document.getElementById('Edit1').value;
      target.dispatchEvent(new Event('input', { bubbles: true }));
      document.getElementById('BitBtn1').click();
    });
    await b.page.waitForFunction(inPage.dialogOpen);
  } },
  { name: 'nach dem Export', reach: async (b) => {
    await b.page.evaluate(inPage.answer);
    await b.page.waitForFunction(() => !document.querySelector('dialog[open]') &&
      document.querySelector('main').dataset.exports === '1');
    await b.page.evaluate(() => {
      const target = document.getElementById('Edit2');
      target.value = 'Mitglieder.txt';
      target.dispatchEvent(new Event('input', { bubbles: true }));
    });
    await b.page.evaluate(inPage.quietSeparator);
    await b.page.evaluate(inPage.clickOk);
    await b.page.waitForFunction(() => document.querySelector('main').dataset.exports === '2' &&
      !document.getElementById('result').hidden);
  } },
];

for (const engine of engines)
  describe(`axe-core: ${engine.name}`, () => {
    let browser;
    before(async () => {
      browser = await engine.launch();
      await browser.page.goto(url);
      await browser.page.waitForFunction(inPage.started);
      await browser.page.addScriptTag({ content: axeSource });
    });
    after(() => browser && browser.close());

    for (const state of states)
      test(`keine Verstöße: ${state.name}`, async () => {
        await state.reach(browser);
        const violations = await browser.page.evaluate(async () => {
          const results = await window.axe.run(document);
          return results.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(' ')}`);
        });
        assert.deepEqual(violations, []);
      });
  });

// What axe does not check, in Chromium, which emulates forced colours and
// any window size.
describe('Chromium: Darstellung', () => {
  let browser;
  before(async () => {
    browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox'] });
  });
  after(() => browser && browser.close());
  async function open(viewport) {
    const page = await (await browser.newContext({ viewport, acceptDownloads: true })).newPage();
    await page.goto(url);
    await page.waitForFunction(inPage.started);
    return page;
  }

  test('in erzwungenen Farben bleibt OK als Standardknopf erkennbar', async () => {
    const page = await open({ width: 900, height: 700 });
    await page.emulateMedia({ forcedColors: 'active' });
    const frame = (id) => page.evaluate((id) => {
      const style = getComputedStyle(document.getElementById(id));
      return { width: parseFloat(style.borderTopWidth), weight: style.fontWeight };
    }, id);
    const ok = await frame('BitBtn1');
    const cancel = await frame('BitBtn2');
    assert.ok(ok.width > cancel.width || Number(ok.weight) > Number(cancel.weight),
              `OK ${JSON.stringify(ok)} looks like Abbrechen ${JSON.stringify(cancel)}`);
    await page.context().close();
  });

  // The split-row warning, the page's longest message, on a phone's width.
  test('eine lange Meldung öffnet an ihrem Anfang', async () => {
    const page = await open({ width: 320, height: 360 });
    await page.locator('input[type=file]').setInputFiles(memberFiles);
    await page.waitForFunction(inPage.chosen);
    await page.locator('#Edit3').fill(' ');
    await page.evaluate(inPage.clickOk);
    await page.waitForFunction(inPage.dialogOpen);
    const shown = await page.evaluate(() => {
      const dialog = document.querySelector('dialog[open]');
      const caption = dialog.querySelector('h2').getBoundingClientRect();
      return { scrolled: dialog.scrollTop, captionTop: caption.top, long: dialog.scrollHeight > dialog.clientHeight,
               focused: document.activeElement.closest('dialog') === dialog };
    });
    assert.ok(shown.long, 'the message fits the screen: nothing to show');
    assert.equal(shown.scrolled, 0);
    assert.ok(shown.captionTop >= 0, `the caption starts above the screen (${shown.captionTop})`);
    assert.ok(shown.focused);
    await page.context().close();
  });

  test('bei 900 px sind alle Spalten der Vorschau zu sehen, oder die Seite sagt, dass weitere folgen', async () => {
    const page = await open({ width: 900, height: 700 });
    await page.locator('input[type=file]').setInputFiles(memberFiles);
    await page.waitForFunction(inPage.chosen);
    for (const id of ['CheckBox1', 'CheckBox2', 'CheckBox3'])
      await page.locator(`#${id}`).check();
    await page.waitForFunction(() => !document.getElementById('preview').hidden &&
      document.querySelectorAll('#preview-table tr:first-child th').length === 10);
    const seen = await page.evaluate(() => {
      const frame = document.getElementById('preview-frame').getBoundingClientRect();
      const cells = [...document.querySelectorAll('#preview-table tr:first-child th')];
      const more = document.getElementById('preview-more');
      return { hidden: cells.filter((c) => c.getBoundingClientRect().right > frame.right + 1).length,
               more: !more.hidden && more.getBoundingClientRect().height > 0 };
    });
    assert.ok(seen.hidden === 0 || seen.more,
              `${seen.hidden} columns lie beyond the frame, and nothing says so`);
    await page.context().close();
  });
});
