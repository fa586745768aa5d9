// The page in Chromium, driven by Playwright from its file on the disk.
'use strict';
const { describe, test, before, after, beforeEach, afterEach } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { chromium } = require('playwright-core');
const { page: pageFile, names, defineSuite, watchExport, inPage, generator, examples, cli,
        chromiumQuiet: quiet } = require('./support');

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
    async untick(name) {
      await page.getByRole('checkbox', { name, exact: true }).uncheck();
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
        workbookBox: await page.getByRole('checkbox', { name: names.workbook, exact: true }).isChecked(),
        note: (await note.isVisible()) ? await note.innerText() : '',
      };
    },
    result: () => page.evaluate(inPage.result),
    summary: () => page.evaluate(inPage.summary),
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

describe('Chromium', () => defineSuite({ test, before, after }, makeDriver, 'Chromium'));

// A slow disk (a USB stick, a network share): the page's answers to the
// Worker's reads arrive this many milliseconds late. It also keeps a long
// export running for as long as a test needs to act during it, however fast
// the machine reads.
function slowReads(page, delay) {
  return page.evaluate((delay) => {
    const post = Worker.prototype.postMessage;
    Worker.prototype.postMessage = function (message, transfer) {
      if (message && message.kind === 'reply' && message.value && message.value.buffer)
        setTimeout(() => post.call(this, message, transfer), delay);
      else
        post.call(this, message, transfer);
    };
  }, delay);
}

// From the moment the preview is shown, holds the page's answers to the
// Worker's reads until releaseReads() is called in the page.
function holdReadsAfterPreview(page) {
  return page.evaluate(() => {
    const post = Worker.prototype.postMessage;
    const held = [];
    let holding = false;
    let released = false;
    const preview = document.getElementById('preview');
    new MutationObserver(() => {
      if (!preview.hidden && !released)
        holding = true;
    }).observe(preview, { attributes: true, attributeFilter: ['hidden'] });
    window.readsHeld = () => held.length;
    Worker.prototype.postMessage = function (message, transfer) {
      if (holding && message && message.kind === 'reply' && message.value && message.value.buffer)
        held.push([this, message, transfer]);
      else
        post.call(this, message, transfer);
    };
    window.releaseReads = () => {
      released = true;
      holding = false;
      for (const [worker, message, transfer] of held.splice(0))
        post.call(worker, message, transfer);
    };
  });
}

// The keys and the stop of a running export, in one engine: the page's own
// handling, the same in every browser.
describe('Chromium: Tastatur und Abbrechen', () => {
  let browser;
  let page;
  const url = pathToFileURL(pageFile).href;
  const focused = () => page.evaluate(() => document.activeElement.getAttribute('aria-label'));
  before(async () => {
    browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: quiet });
    page = await (await browser.newContext({ acceptDownloads: true })).newPage();
  });
  after(() => browser && browser.close());

  // Tab goes through the controls as they are seen: row by row, top to
  // bottom, each row left to right; no control carries a tab index of its
  // own, which would take it out of that order.
  test('Tab folgt der sichtbaren Reihenfolge, Alt+M springt zur Mitglieder-Datei', async () => {
    await page.goto(url);
    await page.waitForSelector('main[data-exports]');
    assert.equal(await focused(), names.member);
    const seen = await page.evaluate(() => {
      const stops = [...document.querySelectorAll('#form input, #form button')].filter((e) =>
        e.type !== 'file' && !(e.type === 'radio' && !e.checked));
      const place = (e) => e.getBoundingClientRect();
      stops.sort((a, b) => (Math.abs(place(a).top - place(b).top) > 8
        ? place(a).top - place(b).top : place(a).left - place(b).left));
      return { order: stops.map((e) => e.getAttribute('aria-label')),
               positive: [...document.querySelectorAll('[tabindex]')].filter((e) => e.tabIndex > 0)
                 .map((e) => e.id) };
    });
    assert.deepEqual(seen.positive, []);
    assert.equal(seen.order[0], names.member);
    const order = [];
    for (let i = 1; i < seen.order.length; i++) {
      await page.keyboard.press('Tab');
      order.push(await focused());
    }
    assert.deepEqual(order, seen.order.slice(1));
    // The radio pair is one stop, at its selected button; the page's
    // workbook box right under Ziel-Datei.
    assert.deepEqual(seen.order.slice(0, 6), [names.member, names.browse, names.target,
                                              names.workbook, names.separator, names.dataOnly]);
    await page.keyboard.press('Alt+M');
    assert.equal(await focused(), names.member);
    // On a Mac, Option+M types "µ": the key pressed counts, not its character.
    await page.keyboard.press('Tab');
    await page.evaluate(() => document.dispatchEvent(new KeyboardEvent('keydown', {
      key: '\u00b5', code: 'KeyM', altKey: true, bubbles: true, cancelable: true })));
    assert.equal(await focused(), names.member);
  });

  // What a screen reader reads out besides a control's name: the page's
  // buttons neither end a program nor leave out the rate file.
  test('Beschreibungen sagen, was die Knöpfe auf der Seite tun', async () => {
    await page.goto(url);
    await page.waitForSelector('main[data-exports]');
    const description = (name) => page.getByRole('button', { name, exact: true }).evaluate(
      (e) => document.getElementById(e.getAttribute('aria-describedby')).textContent);
    for (const name of [names.ok, names.cancel, names.browse])
      assert.doesNotMatch(await description(name), /Programm/, name);
    assert.match(await description(names.ok), /herunter/);
    assert.match(await description(names.browse), /\.BTR/);
  });

  test('Enter ist OK, Esc setzt zurück', async () => {
    await page.goto(url);
    await page.waitForSelector('main[data-exports]');
    await page.getByRole('textbox', { name: names.separator, exact: true }).focus();
    await page.keyboard.press('Enter');
    const alert = page.getByRole('alertdialog');
    await alert.waitFor();
    assert.equal(await alert.locator('h2').innerText(), 'Warnung!');
    await page.keyboard.press('Enter');
    await alert.waitFor({ state: 'hidden' });
    // A choice while the export still ends would be ignored, as any choice
    // during an export is.
    await page.waitForFunction(() => document.querySelector('main').dataset.exports === '1');
    await page.locator('input[type=file]').setInputFiles(
      [path.join(examples, 'MITGLIED.MGB'), path.join(examples, 'MITGLIED.BTR')]);
    const member = page.getByRole('textbox', { name: names.member, exact: true });
    await page.waitForFunction((e) => e.value !== '', await member.elementHandle());
    await page.getByRole('checkbox', { name: names.paid, exact: true }).check();
    // The workbook box by keyboard: Tab from Ziel-Datei, Space ticks it.
    const target = page.getByRole('textbox', { name: names.target, exact: true });
    await target.focus();
    await page.keyboard.press('Tab');
    assert.equal(await focused(), names.workbook);
    await page.keyboard.press('Space');
    await page.waitForFunction((e) => e.value === 'MITGLIED.MGB.xlsx', await target.elementHandle());
    await page.keyboard.press('Escape');
    await page.waitForFunction(inPage.isFresh);
    for (const name of [names.paid, names.workbook])
      assert.equal(await page.getByRole('checkbox', { name, exact: true }).isChecked(), false);
    assert.equal(await target.inputValue(), '');
  });

  test('ein langer Export zeigt den Fortschritt, Abbrechen hält ihn an', async () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'mgx-cancel-'));
    try {
      const base = path.join(dir, 'GROSS');
      execFileSync(generator, ['--format', 'mgb', '--members', '400000', '--seed', '1', base]);
      await page.goto(url);
      await page.waitForSelector('main[data-exports]');
      let downloads = 0;
      page.on('download', () => downloads++);
      await page.locator('input[type=file]').setInputFiles([base + '.MGB', base + '.BTR']);
      const member = page.getByRole('textbox', { name: names.member, exact: true });
      await page.waitForFunction((e) => e.value !== '', await member.elementHandle());
      await slowReads(page, 20);
      await page.getByRole('button', { name: names.ok, exact: true }).click();
      await page.getByRole('progressbar').waitFor({ timeout: 10000 });
      await page.getByRole('button', { name: names.cancel, exact: true }).click();
      await page.waitForFunction(() => document.querySelector('main').dataset.exports === '1');
      assert.equal((await page.evaluate(inPage.pageState)).outcome, 'cancelled');
      assert.equal(await page.getByRole('progressbar').isVisible(), false);
      await page.waitForTimeout(300);
      assert.equal(downloads, 0);
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });
});

// The chosen files while an export runs and after it: what the page reads
// is what the treasurer chose when pressing OK, and what it offers is true.
describe('Chromium: die gewählten Dateien', () => {
  let browser;
  let page;
  let dir;
  const url = pathToFileURL(pageFile).href;
  const member = (on) => on.getByRole('textbox', { name: names.member, exact: true });
  before(async () => {
    browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: quiet });
    // Without the page's policy, so that the test may fetch the download's
    // address the way the browser does.
    page = await (await browser.newContext({ acceptDownloads: true, bypassCSP: true })).newPage();
    dir = fs.mkdtempSync(path.join(os.tmpdir(), 'mgx-chosen-'));
  });
  after(async () => {
    if (browser)
      await browser.close();
    if (dir)
      fs.rmSync(dir, { recursive: true, force: true });
  });

  async function openPage() {
    await page.goto(url);
    await page.waitForSelector('main[data-exports]');
  }
  // Chooses the files, with a separator no field of the examples holds, so
  // that no warning comes.
  async function choose(paths) {
    await page.locator('input[type=file]').setInputFiles(paths);
    await page.waitForFunction((e) => e.value !== '', await member(page).elementHandle());
    await page.getByRole('textbox', { name: names.separator, exact: true }).fill('|');
  }
  // The messages of the export that ends as the exports' count passes
  // Count, each answered with its first button.
  async function messagesUntil(count) {
    const messages = [];
    const alert = page.getByRole('alertdialog');
    for (const deadline = Date.now() + 60000; Date.now() < deadline;) {
      if (await alert.isVisible()) {
        messages.push({ caption: await alert.locator('h2').innerText(),
                        text: await alert.locator('p').innerText() });
        await alert.getByRole('button').first().click();
        continue;
      }
      const state = await page.evaluate(inPage.pageState);
      if (Number(state.exports) >= count)
        return { messages, outcome: state.outcome };
      await page.waitForTimeout(50);
    }
    throw new Error('the export did not end');
  }
  // The command line's text file of a member file, with the options chosen.
  function cliExport(memberFile, columns = []) {
    const target = path.join(fs.mkdtempSync(path.join(dir, 'cli-')), 'out.txt');
    execFileSync(cli, ['-y', '-s', '|', ...columns, path.basename(memberFile), target],
                 { cwd: path.dirname(memberFile) });
    return fs.readFileSync(target);
  }
  function copyExamples(folder) {
    fs.mkdirSync(path.join(dir, folder));
    for (const name of ['MITGLIED.MGB', 'MITGLIED.BTR'])
      fs.copyFileSync(path.join(examples, name), path.join(dir, folder, name));
    return path.join(dir, folder, 'MITGLIED.MGB');
  }

  // Files chosen or dropped while an export runs, or dropped just before
  // OK and read only after it, leave the export and Mitglieder-Datei alone.
  const lateChoices = [
    {
      name: 'eine Auswahl während des Exports bleibt ohne Wirkung',
      folder: 'auswahl',
      // OK, and in the same moment a choice of another file: no later than
      // the export's first read.
      act: () => {
        document.getElementById('BitBtn1').click();
        const transfer = new DataTransfer();
        transfer.items.add(new File([new Uint8Array(173)], 'ANDERE.MGL'));
        const chooser = document.getElementById('chooser');
        chooser.files = transfer.files;
        chooser.dispatchEvent(new Event('change'));
      },
    },
    {
      name: 'ein Ablegen, das OK überholt, bleibt ohne Wirkung',
      folder: 'ablegen',
      // Dropped while the page is idle, but OK comes before the dropped
      // files are read.
      act: () => {
        const transfer = new DataTransfer();
        transfer.items.add(new File([new Uint8Array(173)], 'ANDERE.MGL'));
        document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true,
                                                      cancelable: true }));
        document.getElementById('BitBtn1').click();
      },
    },
  ];
  for (const late of lateChoices)
    test(late.name, async () => {
      const mgb = copyExamples(late.folder);
      await openPage();
      await choose([mgb, mgb.replace(/MGB$/, 'BTR')]);
      let download = null;
      page.once('download', (d) => { download = d; });
      await page.evaluate(late.act);
      const result = await messagesUntil(1);
      assert.deepEqual(result, { messages: [], outcome: 'completed' });
      assert.equal(await member(page).inputValue(), 'MITGLIED.MGB');
      for (let i = 0; i < 200 && !download; i++)
        await page.waitForTimeout(25);
      assert.ok(fs.readFileSync(await download.path()).equals(cliExport(mgb)));
    });

  // Files the test hands the page's chooser in one go with what follows
  // in the same moment (evaluated in the page).
  function fileList(files) {
    const transfer = new DataTransfer();
    for (const [name, bytes] of files)
      transfer.items.add(new File([new Uint8Array(bytes)], name));
    return transfer.files;
  }
  function bytesOf(...paths) {
    return paths.map((p) => [path.basename(p), [...fs.readFileSync(p)]]);
  }
  // Another member file with other members and other rates.
  function otherMemberFile(folder) {
    fs.mkdirSync(path.join(dir, folder));
    const base = path.join(dir, folder, 'ANDERE');
    execFileSync(generator, ['--format', 'mgb', '--members', '30', '--seed', '7', base]);
    // The generator's rates are always the same: each of the 21 entries of
    // 44 bytes begins with its amount, raised here by 0,07.
    const rates = fs.readFileSync(base + '.BTR');
    for (let at = 0; at < rates.length; at += 44)
      rates.writeUInt16LE((rates.readUInt16LE(at) + 7) & 0xFFFF, at);
    fs.writeFileSync(base + '.BTR', rates);
    return base + '.MGB';
  }
  async function downloadOf(count) {
    let download = null;
    page.once('download', (d) => { download = d; });
    const result = await messagesUntil(count);
    for (let i = 0; i < 200 && !download; i++)
      await page.waitForTimeout(25);
    return { ...result, bytes: download && fs.readFileSync(await download.path()),
             name: download && download.suggestedFilename() };
  }

  // The page and the Worker must agree on the chosen files whatever comes
  // between a choice and its answer: an export reads what Mitglieder-Datei
  // shows, or the treasurer downloads one club's members under another's name.
  test('Abbrechen während einer Auswahl: der nächste Export liest die neue Wahl', async () => {
    const first = copyExamples('abbrechen-waehrend');
    const other = otherMemberFile('abbrechen-waehrend-andere');
    await openPage();
    await choose([first, first.replace(/MGB$/, 'BTR')]);
    // Two files without a member file join the chosen ones; Esc comes
    // before the Worker's answer.
    await page.evaluate(`(() => {
      const chooser = document.getElementById('chooser');
      chooser.files = (${fileList})(${JSON.stringify(bytesOf(first, first.replace(/MGB$/, 'BTR'))
        .map(([, bytes], i) => [`X${i}.BTR`, bytes]))});
      chooser.dispatchEvent(new Event('change'));
      document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    })()`);
    await page.waitForFunction(inPage.isFresh);
    await choose([other, other.replace(/MGB$/, 'BTR')]);
    await page.getByRole('button', { name: names.ok, exact: true }).click();
    const result = await downloadOf(1);
    assert.deepEqual(result.messages, []);
    assert.equal(result.name, 'ANDERE.MGB.TXT');
    assert.ok(result.bytes.equals(cliExport(other)), 'the export read other files than chosen');
  });

  test('OK gleich nach einer Auswahl, während die Vorschau noch liest', async () => {
    const first = copyExamples('ok-nach-auswahl');
    const other = otherMemberFile('ok-nach-auswahl-andere');
    await openPage();
    await choose([first, first.replace(/MGB$/, 'BTR')]);
    // The amounts show which rate file was read.
    await page.getByRole('checkbox', { name: names.rateAmount, exact: true }).check();
    await slowReads(page, 300);
    // An edit: the preview starts reading 120 ms later.
    await page.getByRole('checkbox', { name: names.paid, exact: true }).check();
    await page.getByRole('checkbox', { name: names.paid, exact: true }).uncheck();
    await page.waitForTimeout(200);
    await page.evaluate(`(() => {
      const chooser = document.getElementById('chooser');
      chooser.files = (${fileList})(${JSON.stringify(bytesOf(other, other.replace(/MGB$/, 'BTR')))});
      chooser.dispatchEvent(new Event('change'));
    })()`);
    await page.waitForTimeout(20);
    await page.getByRole('button', { name: names.ok, exact: true }).click();
    const result = await downloadOf(1);
    assert.deepEqual(result.messages, []);
    assert.equal(result.name, 'ANDERE.MGB.TXT');
    assert.ok(result.bytes.equals(cliExport(other, ['-a'])),
              'the export read other files than chosen');
  });

  test('Abbrechen, bevor der Export nach der Vorschau beginnt, hält ihn an', async () => {
    const first = copyExamples('abbrechen-frueh');
    await openPage();
    await choose([first, first.replace(/MGB$/, 'BTR')]);
    await slowReads(page, 300);
    await page.getByRole('checkbox', { name: names.paid, exact: true }).check();
    await page.getByRole('checkbox', { name: names.paid, exact: true }).uncheck();
    await page.waitForTimeout(200);
    let downloads = 0;
    page.on('download', () => downloads++);
    await page.evaluate(() => {
      document.getElementById('BitBtn1').click();
      document.getElementById('BitBtn2').click();
    });
    const result = await messagesUntil(1);
    assert.deepEqual(result, { messages: [], outcome: 'cancelled' });
    await page.waitForTimeout(300);
    assert.equal(downloads, 0);
    assert.equal(await page.evaluate(inPage.result), null);
  });

  // The examples, chosen in a folder of their own and exported once
  // without a message; answers the member file.
  async function exportExamples(folder) {
    const mgb = copyExamples(folder);
    await openPage();
    await choose([mgb, mgb.replace(/MGB$/, 'BTR')]);
    page.once('download', () => {});
    await page.getByRole('button', { name: names.ok, exact: true }).click();
    assert.deepEqual(await messagesUntil(1), { messages: [], outcome: 'completed' });
    return mgb;
  }

  test('ein Ablegen ohne Dateien lässt das Ergebnis stehen', async () => {
    const first = await exportExamples('ablegen-ohne');
    const before = await page.evaluate(inPage.result);
    assert.ok(before && before.link);
    await page.evaluate(() => {
      const transfer = new DataTransfer();
      transfer.setData('text/plain', 'Kassenbericht');
      document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true,
                                                    cancelable: true }));
    });
    await page.waitForTimeout(300);
    assert.deepEqual(await page.evaluate(inPage.result), before);
    assert.equal(await member(page).inputValue(), 'MITGLIED.MGB');
    // A choice with files does clear it, and shows the new files' preview.
    await page.locator('#preview-table').evaluate((table) => { table.textContent = ''; });
    await page.locator('input[type=file]').setInputFiles([first, first.replace(/MGB$/, 'BTR')]);
    await page.waitForFunction(() => document.getElementById('result').hidden &&
                                     document.querySelectorAll('#preview-table tr').length > 1);
  });

  test('eine nicht mehr lesbare Datei: die Vorschau sagt nicht "keine Mitglieder"', async () => {
    const first = copyExamples('vorschau-unlesbar');
    await openPage();
    await choose([first, first.replace(/MGB$/, 'BTR')]);
    await page.waitForSelector('#preview:not([hidden])');
    const later = new Date(Date.now() + 60000);
    fs.utimesSync(first, later, later);
    await page.getByRole('checkbox', { name: names.paid, exact: true }).check();
    const hidden = await page.waitForSelector('#preview', { state: 'hidden', timeout: 10000 })
      .then(() => true, () => false);
    assert.ok(hidden, 'the preview shows: ' + await page.locator('#preview').innerText());
  });

  test('versagt der Worker selbst, sagt die Seite es und bietet nichts an', async () => {
    const first = copyExamples('worker-versagt');
    await openPage();
    await choose([first, first.replace(/MGB$/, 'BTR')]);
    await page.waitForSelector('#preview:not([hidden])');
    let downloads = 0;
    page.on('download', () => downloads++);
    // The page's answer to the export's first read of more than a byte
    // claims more bytes than it holds: the Worker's WebAssembly stops there.
    await page.evaluate(() => {
      const post = Worker.prototype.postMessage;
      let armed = true;
      Worker.prototype.postMessage = function (message, transfer) {
        if (armed && message && message.kind === 'reply' && message.value && message.value.buffer &&
            message.value.length > 1) {
          armed = false;
          return post.call(this, { ...message, value: { buffer: new ArrayBuffer(8), length: 1 << 20 } });
        }
        return post.call(this, message, transfer);
      };
      document.getElementById('BitBtn1').click();
    });
    await page.waitForFunction(() => document.querySelector('main').dataset.exports === '1');
    assert.equal(await page.evaluate(() => document.querySelector('main').dataset.outcome),
                 'failed');
    const message = await page.evaluate(inPage.openMessage);
    assert.ok(message, 'no message');
    assert.equal(message.caption, 'mitgliederexport');
    assert.match(message.text, /innerer Fehler.*Seite neu/);
    await page.getByRole('alertdialog').getByRole('button').first().click();
    await page.waitForTimeout(1500);
    assert.equal(downloads, 0);
    assert.equal(await page.evaluate(inPage.result), null);
    assert.ok(await page.locator('#progress').isHidden());
    assert.ok(await page.getByRole('button', { name: names.ok, exact: true }).isDisabled());
  });

  test('Abbrechen gibt den vorigen Download frei', async () => {
    const mgb = await exportExamples('freigabe');
    const address = await page.locator('#result a').getAttribute('href');
    const readable = () => page.evaluate((a) => fetch(a).then((r) => r.arrayBuffer())
      .then((b) => b.byteLength, () => -1), address);
    assert.equal(await readable(), cliExport(mgb).length);
    await page.getByRole('button', { name: names.cancel, exact: true }).click();
    await page.waitForFunction(inPage.isFresh);
    assert.equal(await readable(), -1, 'the download\'s bytes are still held');
  });

  test('eine seit der Wahl veränderte Mitgliederdatei: Meldung, die stimmt', async () => {
    const mgb = copyExamples('veraendert');
    await openPage();
    await choose([mgb, mgb.replace(/MGB$/, 'BTR')]);
    // Saved again by another program after it was chosen.
    const later = new Date(Date.now() + 60000);
    fs.utimesSync(mgb, later, later);
    await page.getByRole('button', { name: names.ok, exact: true }).click();
    const result = await messagesUntil(1);
    assert.equal(result.outcome, 'failed');
    assert.equal(result.messages.length, 1);
    const [message] = result.messages;
    assert.equal(message.caption, 'mitgliederexport');
    assert.doesNotMatch(message.text, /Ein-\/Ausgabefehler|Datenträger|Netzlaufwerk/);
    assert.match(message.text, /MITGLIED\.MGB/);
    assert.match(message.text, /verändert/);
    assert.match(message.text, /noch einmal aus/);
    // Nothing of it was read: nothing to offer.
    assert.equal(await page.evaluate(inPage.result), null);
  });

  test('eine während des Exports veränderte Mitgliederdatei: die ganzen Zeilen davor', async () => {
    const base = path.join(dir, 'GROSS');
    execFileSync(generator, ['--format', 'mgb', '--members', '400000', '--seed', '2', base]);
    await openPage();
    await choose([base + '.MGB', base + '.BTR']);
    let downloads = 0;
    page.on('download', () => downloads++);
    await slowReads(page, 20);
    await page.getByRole('button', { name: names.ok, exact: true }).click();
    await page.getByRole('progressbar').waitFor({ timeout: 10000 });
    const later = new Date(Date.now() + 60000);
    fs.utimesSync(base + '.MGB', later, later);
    const result = await messagesUntil(1);
    assert.equal(result.outcome, 'failed');
    assert.equal(result.messages.length, 1);
    assert.match(result.messages[0].text, /GROSS\.MGB/);
    assert.match(result.messages[0].text, /noch einmal aus/);
    const offer = await page.evaluate(inPage.result);
    assert.ok(offer && offer.link, 'the whole lines read before are not offered');
    // Only the read-beyond-end failure is a member cut short.
    assert.doesNotMatch(offer.text, /mitten in einem Mitglied/);
    const [download] = await Promise.all([page.waitForEvent('download'),
                                          page.locator('#result a').click()]);
    const partial = fs.readFileSync(await download.path());
    const whole = cliExport(base + '.MGB');
    const count = Number(/(\d+) Mitglieder stehen/.exec(offer.text)[1]);
    assert.ok(count > 0 && count < 400000, offer.text);
    assert.equal(partial.toString('latin1').split('\r\n').length - 1, count);
    assert.ok(whole.subarray(0, partial.length).equals(partial),
              'the whole lines differ from the command line\'s');
    assert.equal(downloads, 1);
  });
});

describe('Chromium: die Beitragsübersicht', () => {
  let browser;
  let page;
  let dir;
  before(async () => {
    browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: quiet });
    page = await (await browser.newContext({ acceptDownloads: true })).newPage();
    dir = fs.mkdtempSync(path.join(os.tmpdir(), 'mgx-summary-'));
  });
  after(async () => {
    if (browser)
      await browser.close();
    if (dir)
      fs.rmSync(dir, { recursive: true, force: true });
  });

  test('ein OK, während sie noch gezählt wird, wartet nicht auf sie; sie kommt danach', async () => {
    const base = path.join(dir, 'GROSS');
    execFileSync(generator, ['--format', 'mgb', '--members', '100000', '--seed', '3', base]);
    await page.goto(pathToFileURL(pageFile).href);
    await page.waitForSelector('main[data-exports]');
    // What appears first: the export's result or the Beitragsübersicht.
    await page.evaluate(() => {
      window.appeared = [];
      const watch = (id, name) => new MutationObserver(() => {
        if (!document.getElementById(id).hidden && !window.appeared.includes(name))
          window.appeared.push(name);
      }).observe(document.getElementById(id), { attributes: true, attributeFilter: ['hidden'] });
      watch('result', 'result');
      watch('summary', 'summary');
    });
    // The count that follows the preview gets no bytes before OK.
    await holdReadsAfterPreview(page);
    await page.getByRole('textbox', { name: names.separator, exact: true }).fill('|');
    await page.locator('input[type=file]').setInputFiles([base + '.MGB', base + '.BTR']);
    await page.waitForSelector('#preview:not([hidden])');
    await page.waitForFunction(() => window.readsHeld() > 0);
    const downloaded = page.waitForEvent('download');
    await page.getByRole('button', { name: names.ok, exact: true }).click();
    await page.waitForSelector('#page[aria-busy=true]');
    await page.evaluate(() => window.releaseReads());
    const download = await downloaded;
    assert.ok(fs.readFileSync(await download.path()).length > 0);
    await page.waitForSelector('#summary:not([hidden])', { timeout: 60000 });
    assert.deepEqual(await page.evaluate(() => window.appeared), ['result', 'summary']);
    assert.equal(await page.evaluate(() => document.getElementById('summary-table').dataset.member),
                 'GROSS.MGB');
  });
});

// A member file of Count members with every field full: its text file is
// larger than the member file.
function fullMemberFile(file, count) {
  const record = Buffer.alloc(174);
  let at = 0;
  for (const length of [20, 20, 25, 25, 25, 25, 25]) {
    record[at] = length;
    record.fill(0x41 + (at % 26), at + 1, at + 1 + length);
    at += 1 + length;
  }
  record[at++] = 1;
  record[at] = 1;
  const block = Buffer.concat(Array(10000).fill(record));
  const fd = fs.openSync(file, 'w');
  try {
    for (let i = 0; i < count / 10000; i++)
      fs.writeSync(fd, block);
  } finally {
    fs.closeSync(fd);
  }
}

// What the treasurer is told after an export, and where the focus is then.
describe('Chromium: nach dem Export', () => {
  let browser;
  let page;
  let dir;
  const url = pathToFileURL(pageFile).href;
  const focused = () => page.evaluate(() => {
    const e = document.activeElement;
    return e && e !== document.body && !e.disabled ? e.id : null;
  });
  const state = () => page.evaluate(inPage.pageState);
  before(async () => {
    browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: quiet });
    dir = fs.mkdtempSync(path.join(os.tmpdir(), 'mgx-after-'));
  });
  // Each test in a context of its own: the Blob storage a large export
  // filled is the browser's, and is given back only once its page is gone.
  beforeEach(async () => {
    page = await (await browser.newContext({ acceptDownloads: true })).newPage();
  });
  afterEach(async () => {
    await page.context().close();
  });
  after(async () => {
    if (browser)
      await browser.close();
    if (dir)
      fs.rmSync(dir, { recursive: true, force: true });
  });
  async function openWith(paths) {
    await page.goto(url);
    await page.waitForSelector('main[data-exports]');
    await page.locator('input[type=file]').setInputFiles(paths);
    await page.waitForFunction(() => document.getElementById('Edit1').value !== '');
  }
  const examplePaths = () => [path.join(examples, 'MITGLIED.MGB'), path.join(examples, 'MITGLIED.BTR')];

  // Past what Chromium keeps in memory for a Blob, its download would end
  // cancelled: the page says so instead of reporting the export done.
  test('ein Ergebnis über 500 MiB: nie als fertig gemeldet, ganz in eine gewählte Datei geschrieben', async () => {
    const members = 2800000;
    fullMemberFile(path.join(dir, 'VOLL.MGB'), members);
    fs.copyFileSync(path.join(examples, 'MITGLIED.BTR'), path.join(dir, 'VOLL.BTR'));
    try {
      await openWith([path.join(dir, 'VOLL.MGB'), path.join(dir, 'VOLL.BTR')]);
      for (const name of [names.rateName, names.rateAmount, names.paid])
        await page.getByRole('checkbox', { name, exact: true }).check();
      await page.getByRole('textbox', { name: names.separator, exact: true }).fill('|');
      let downloads = 0;
      page.on('download', () => downloads++);
      await page.getByRole('button', { name: names.ok, exact: true }).click();
      const alert = page.getByRole('alertdialog');
      await alert.waitFor({ timeout: 120000 });
      const text = await alert.locator('p').innerText();
      assert.match(text, /"VOLL\.MGB\.TXT" nicht ganz bereitstellen/);
      assert.match(text, /nichts heruntergeladen/);
      assert.notEqual((await state()).outcome, 'completed');
      await alert.getByRole('button').first().click();
      await page.waitForFunction(() => document.querySelector('main').dataset.exports === '1');
      assert.equal((await state()).outcome, 'failed');
      assert.equal(downloads, 0);
      // Chromium writes a file the user picks: the page offers that, with
      // the focus on its button.
      const offer = await page.evaluate(inPage.result);
      assert.ok(offer && !offer.link, JSON.stringify(offer));
      const save = page.getByRole('button', { name: 'In eine Datei schreiben …', exact: true });
      assert.ok(await save.evaluate((e) => e === document.activeElement));
      // The picker, which a headless browser cannot show, gives a file that
      // keeps what is written to it: its size and a checksum of its bytes
      // in order.
      await page.evaluate(() => {
        window.picked = { size: 0, sum: 0, closed: false, calls: [] };
        window.showSaveFilePicker = async ({ suggestedName }) => {
          window.picked.name = suggestedName;
          return {
            createWritable: async () => ({
              async write(data) {
                const bytes = new Uint8Array(data instanceof Blob ? await data.arrayBuffer() : data);
                let sum = window.picked.sum;
                for (let i = 0; i < bytes.length; i++)
                  sum = (Math.imul(sum, 31) + bytes[i]) >>> 0;
                window.picked.sum = sum;
                window.picked.size += bytes.length;
              },
              async truncate() { window.picked.calls.push('truncate'); },
              async close() { window.picked.closed = true; },
              async abort() { window.picked.calls.push('abort'); },
            }),
          };
        };
      });
      await save.click();
      await page.waitForFunction(() => document.querySelector('main').dataset.exports === '2',
                                 null, { timeout: 120000 });
      assert.equal((await state()).outcome, 'completed');
      const picked = await page.evaluate(() => window.picked);
      const target = path.join(dir, 'VOLL.TXT');
      execFileSync(cli, ['-y', '-s', '|', '-b', '-a', '-p', 'VOLL.MGB', target], { cwd: dir });
      const expected = fs.readFileSync(target);
      fs.rmSync(target);
      let sum = 0;
      for (let i = 0; i < expected.length; i++)
        sum = (Math.imul(sum, 31) + expected[i]) >>> 0;
      assert.ok(expected.length > 500 * 1024 * 1024, `only ${expected.length} bytes`);
      assert.deepEqual(picked, { name: 'VOLL.MGB.TXT', size: expected.length, sum, closed: true,
                                 calls: [] });
      assert.match((await page.evaluate(inPage.result)).text, /ganz in die gewählte Datei/);
      assert.equal(downloads, 0);
    } finally {
      fs.rmSync(path.join(dir, 'VOLL.MGB'), { force: true });
    }
  });

  // The desktop writes first and warns after: the download has begun when
  // the warning opens, and the focus then goes to the separator, the field
  // that helps.
  test('erst der Download, dann die Warnung; danach steht der Fokus im Trennzeichen', async () => {
    await openWith(examplePaths());
    await page.getByRole('textbox', { name: names.separator, exact: true }).fill(' ');
    const downloaded = page.waitForEvent('download', { timeout: 20000 });
    await page.getByRole('button', { name: names.ok, exact: true }).click();
    const alert = page.getByRole('alertdialog');
    await alert.waitFor();
    assert.equal(await alert.locator('h2').innerText(), 'Warnung!');
    // The warning stays open: only a download begun before it arrives.
    const download = await downloaded.catch(() => null);
    assert.ok(download, 'no download while the warning is open');
    assert.ok(await alert.isVisible());
    await alert.getByRole('button').first().click();
    await page.waitForFunction(() => document.querySelector('main').dataset.exports === '1');
    assert.equal((await state()).outcome, 'completed');
    assert.equal(await focused(), 'Edit3');
    const bytes = fs.readFileSync(await download.path());
    const target = path.join(dir, 'leer.txt');
    execFileSync(cli, ['-y', '-s', ' ', 'MITGLIED.MGB', target], { cwd: examples, stdio: 'ignore' });
    assert.ok(bytes.equals(fs.readFileSync(target)));
  });

  // Enter starts the export from a field that is disabled while it runs;
  // Esc stops it. The focus stays on a control all along.
  const keys = [
    { label: 'Enter im Trennzeichen, Export bis zum Ende', from: 'Edit3', stop: false,
      outcome: 'completed' },
    { label: 'Enter, dann Esc während des Exports', from: 'Edit2', stop: true, outcome: 'cancelled' },
  ];
  for (const k of keys)
    test(`Fokus: ${k.label}`, async () => {
      const base = path.join(dir, 'LANG');
      execFileSync(generator, ['--format', 'mgb', '--members', '200000', '--seed', '4', base]);
      await openWith([base + '.MGB', base + '.BTR']);
      await page.locator(`#${k.from}`).fill('|');
      if (k.from !== 'Edit3')
        await page.locator('#Edit3').fill('|');
      await page.locator(`#${k.from}`).focus();
      if (k.from === 'Edit2')
        await page.locator('#Edit2').fill('LANG.TXT');
      await slowReads(page, k.stop ? 20 : 0);
      page.once('download', () => {});
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => document.querySelector('main').getAttribute('aria-busy') === 'true' ||
                                       document.querySelector('main').dataset.exports === '1');
      if (k.stop) {
        assert.equal(await focused(), 'BitBtn2');
        await page.keyboard.press('Escape');
      }
      await page.waitForFunction(() => document.querySelector('main').dataset.exports === '1');
      assert.equal((await state()).outcome, k.outcome);
      assert.ok(await focused(), 'the focus fell to the page');
      if (k.stop)
        assert.equal(await focused(), k.from);
    });
});
