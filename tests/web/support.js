// What the three engines' suites share: the member files, the table of
// cases, the expected bytes and messages from the Linux command line, and the
// run of one case through the page's controls, found by their accessible
// names. Each engine brings a driver with the same few operations.
'use strict';
const assert = require('node:assert/strict');
const { execFileSync, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');

const root = path.resolve(__dirname, '..', '..');
const page = process.env.MGX_PAGE || path.join(root, 'dist', 'mitgliederexport.html');
const cli = process.env.MGX_CLI || path.join(root, 'build', 'mitgliederexport-cli');
const examples = path.join(root, 'examples');
// Builds member files of any size, beside the command line.
const generator = path.join(path.dirname(cli), 'mgx-generate');

// The accessible names of the page's controls (form/MainformDesign, and the
// page's own workbook box).
const names = {
  member: 'Mitglieder-Datei',
  browse: 'Durchsuchen',
  target: 'Ziel-Datei',
  workbook: 'Als Excel-Arbeitsmappe (.xlsx)',
  unpaid: 'Nur Mitglieder, die noch nicht bezahlt haben',
  separator: 'Trennzeichen für Felder',
  header: 'Feldbeschriftungen in erster Zeile',
  dataOnly: 'Nur die Daten exportieren',
  paid: 'Bezahlt-Spalte mit exportieren',
  rateName: 'Beitragssatz (Bezeichnung) mit exportieren',
  rateAmount: 'Beitragssatz (Betrag) mit exportieren',
  ok: 'OK',
  cancel: 'Abbrechen',
};

function example(name) {
  return fs.readFileSync(path.join(examples, name));
}

// A member file whose first member's surname (a length byte, then its
// characters) holds a line feed as its second character.
function withLineBreak(memberFile) {
  const bytes = Buffer.from(memberFile);
  assert.ok(bytes[0] >= 2, 'the first surname is too short');
  bytes[2] = 0x0a;
  return bytes;
}

// A member file and its rate file made by the generator beside the command
// line.
function generated(members) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'mgx-web-generated-'));
  try {
    const base = path.join(dir, 'G');
    execFileSync(generator, ['--format', 'mgb', '--members', String(members), '--seed', '3', base]);
    return { mgb: fs.readFileSync(base + '.MGB'), btr: fs.readFileSync(base + '.BTR') };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// Every case's files in a folder of its own: what the user chooses there.
function makeFixtures() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'mgx-web-'));
  const mgb = example('MITGLIED.MGB');
  // The page reads 256 KiB at a time: 5,000 members fill three slices and
  // part of a fourth.
  const large = generated(5000);
  const folders = {
    mgb: { 'MITGLIED.MGB': mgb, 'MITGLIED.BTR': example('MITGLIED.BTR') },
    mgl: { 'MITGLIED.MGL': example('MITGLIED.MGL') },
    short: { 'KURZ.MGB': mgb, 'KURZ.BTR': example('MITGLIED.BTR').subarray(0, 923) },
    missing: { 'OHNE.MGB': mgb },
    // The rate file as Windows may have left it: other case, umlaut too.
    folded: { 'Müller.MGB': mgb, 'MÜLLER.btr': example('MITGLIED.BTR') },
    // Four whole members and part of a fifth.
    broken: { 'DEFEKT.MGB': Buffer.concat([mgb.subarray(0, 4 * 174 + 100)]),
              'DEFEKT.BTR': example('MITGLIED.BTR') },
    // A line break in the first member's surname.
    umbruch: { 'UMBRUCH.MGB': withLineBreak(mgb), 'UMBRUCH.BTR': example('MITGLIED.BTR') },
    // Not even the first member whole.
    stub: { 'STUMPF.MGB': mgb.subarray(0, 100), 'STUMPF.BTR': example('MITGLIED.BTR') },
    gross: { 'GROSS.MGB': large.mgb, 'GROSS.BTR': large.btr },
    // A member file by the core's rule, its name's last three letters.
    liste: { 'Liste_mgb': mgb, 'Liste.BTR': example('MITGLIED.BTR') },
    // Files that are none: the check says so.
    dat: { 'X.DAT': mgb },
    btr: { 'MITGLIED.BTR': example('MITGLIED.BTR') },
    // Two member files in one choice: the first is taken, the note says so.
    zwei: { 'A.MGB': mgb, 'B.MGL': example('MITGLIED.MGL'), 'A.BTR': example('MITGLIED.BTR') },
    // Names a download cannot carry as they are.
    verein: { 'Verein:2024?.MGB': mgb, 'Verein:2024?.BTR': example('MITGLIED.BTR') },
    zeichen: { 'a<b>|"c".MGL': example('MITGLIED.MGL') },
    backslash: { 'back\\slash.MGL': example('MITGLIED.MGL') },
    leerzeichen: { ' Leer.MGL': example('MITGLIED.MGL') },
    zeilenumbruch: { 'Zeilen\numbruch.MGL': example('MITGLIED.MGL') },
  };
  for (const [folder, files] of Object.entries(folders)) {
    fs.mkdirSync(path.join(dir, folder));
    for (const [name, bytes] of Object.entries(files))
      fs.writeFileSync(path.join(dir, folder, name), bytes);
  }
  return {
    dir,
    files: (folder) => Object.keys(folders[folder]).map((name) => path.join(dir, folder, name)),
    // A fresh copy of a folder's files, for a test that changes them.
    copy: (folder) => {
      const copy = fs.mkdtempSync(path.join(dir, `${folder}-`));
      for (const [name, bytes] of Object.entries(folders[folder]))
        fs.writeFileSync(path.join(copy, name), bytes);
      return copy;
    },
    remove: () => fs.rmSync(dir, { recursive: true, force: true }),
  };
}

// What the core says of a member file cut short: a text target keeps the
// members before the failure, a workbook none.
const cutTextTarget = 'Lesen über das Dateiende hinaus; im Ziel stehen nur die Mitglieder vor dem Fehler.';

// The cases: the files chosen, the options set through the controls, and
// the command line's switches for the same.
const exportCases = [
  { label: 'MGB, alle Spalten, Semikolon', folder: 'mgb', separator: ';', header: true,
    rateName: true, rateAmount: true, paid: true },
  { label: 'Euro-Zeichen als Trennzeichen, nur Daten', folder: 'mgb', separator: '€', paid: true },
  { label: 'ä als Trennzeichen mit Kopfzeile', folder: 'mgb', separator: 'ä', header: true,
    rateName: true },
  { label: 'Tabulator als Trennzeichen', folder: 'mgb', separator: '\t', header: true,
    rateAmount: true, paid: true },
  { label: 'MGL: die Beitragsspalten entfallen', folder: 'mgl', separator: ';', header: true,
    rateName: true, rateAmount: true, paid: true },
  { label: 'zu kurze Beitragssatzdatei: Meldung, dann Ersatzwerte', folder: 'short',
    separator: ';', rateName: true, rateAmount: true },
  { label: 'fehlende Beitragssatzdatei: Hinweis', folder: 'missing', separator: ';',
    header: true, rateName: true, rateAmount: true, note: 'OHNE.BTR' },
  { label: 'Beitragssatzdatei in anderer Schreibweise', folder: 'folded', separator: ';',
    rateName: true, rateAmount: true },
  { label: 'Arbeitsmappe: ein Ziel auf .xlsx', folder: 'mgb', separator: ';', header: true,
    rateName: true, rateAmount: true, paid: true, target: 'Mitglieder.xlsx' },
  // The slices one after the other, each read while the one before is
  // worked through; a workbook reads them all twice.
  { label: 'eine Datei aus mehreren Lesestücken, das letzte kurz', folder: 'gross',
    separator: '|', header: true, rateName: true, rateAmount: true, paid: true },
  { label: 'eine Datei aus mehreren Lesestücken als Arbeitsmappe', folder: 'gross',
    separator: '|', header: true, rateName: true, rateAmount: true, paid: true,
    target: 'GROSS.xlsx' },
  // The workbook box, ticked and cleared in turn (box): the command line's
  // --xlsx when it ends ticked, and the proposed name's extension follows.
  { label: 'Arbeitsmappe angekreuzt, Ziel wie vorgeschlagen', folder: 'mgb', separator: ';',
    header: true, rateName: true, rateAmount: true, paid: true, box: [true] },
  { label: 'Arbeitsmappe angekreuzt und wieder gelöst: die Textdatei', folder: 'mgb',
    separator: ';', header: true, rateName: true, paid: true, box: [true, false] },
  { label: 'x.XLSX getippt: das Kästchen ist angekreuzt', folder: 'mgl', separator: ';',
    paid: true, target: 'x.XLSX' },
  { label: 'getippter Name behält seine Endung über Ankreuzen und Lösen', folder: 'mgb',
    separator: ';', target: 'Mitglieder.csv', box: [true, false] },
  // Ticked while Ziel-Datei is still empty: the proposal for the member file
  // chosen next is a workbook's.
  { label: 'Arbeitsmappe angekreuzt, bevor die Mitgliederdatei gewählt ist', folder: 'mgl',
    separator: ';', header: true, paid: true, box: [true], boxFirst: true },
  { label: 'Zeilenumbruch in einem Feld: die Warnung nennt, was auf der Seite hilft',
    folder: 'umbruch', separator: ';', header: true, paid: true },
  // The rate file chosen after the member file joins it; a choice with a
  // member file replaces the one before.
  { label: 'Beitragssatzdatei nach der Mitgliederdatei gewählt', folder: 'mgb', separator: ';',
    rateName: true, rateAmount: true, choices: [['mgb', 'MITGLIED.MGB'], ['mgb', 'MITGLIED.BTR']] },
  { label: 'eine neue Mitgliederdatei ersetzt die vorige Wahl', folder: 'mgl', separator: ';',
    paid: true, choices: [['missing', 'OHNE.MGB'], ['mgl', 'MITGLIED.MGL']] },
  // Only the members who have not paid: --unpaid, in a text file and in a
  // workbook (whose sheet "Beiträge" still counts every member).
  { label: 'nur Mitglieder, die noch nicht bezahlt haben', folder: 'mgb', separator: ';',
    header: true, rateName: true, rateAmount: true, paid: true, unpaid: true },
  { label: 'nur Mitglieder, die noch nicht bezahlt haben, MGL ohne Kopfzeile', folder: 'mgl',
    separator: '|', unpaid: true },
  { label: 'nur Mitglieder, die noch nicht bezahlt haben, als Arbeitsmappe', folder: 'gross',
    separator: ';', header: true, rateName: true, paid: true, unpaid: true,
    target: 'OFFEN.xlsx' },
  { label: 'Liste_mgb ist eine Mitgliederdatei', folder: 'liste', separator: ';', header: true,
    rateName: true, rateAmount: true, paid: true },
  { label: 'zwei Mitgliederdateien: ein Hinweis nennt die genommene', folder: 'zwei',
    separator: ';', rateAmount: true, noteIncludes: 'nimmt "A.MGB"' },
  // The proposal is a name the page saves: what a file name cannot hold
  // is replaced.
  { label: 'Doppelpunkt und Fragezeichen im Namen', folder: 'verein', separator: ';',
    rateName: true, download: 'Verein_2024_.MGB.TXT' },
  { label: 'spitze Klammern, senkrechter Strich, Anführungszeichen im Namen', folder: 'zeichen',
    separator: ';', download: 'a_b___c_.MGL.TXT' },
  { label: 'umgekehrter Schrägstrich im Namen', folder: 'backslash', separator: ';',
    download: 'back_slash.MGL.TXT' },
  { label: 'Leerzeichen am Anfang des Namens', folder: 'leerzeichen', separator: ';',
    download: '_Leer.MGL.TXT' },
  // WebKit's driver takes several files as lines of one text.
  { label: 'Zeilenumbruch im Namen', folder: 'zeilenumbruch', separator: ';',
    download: 'Zeilen_umbruch.MGL.TXT', engines: ['Chromium', 'Firefox ESR'] },
  { label: 'defekte Mitgliederdatei: die ganzen Zeilen davor', folder: 'broken', separator: ';',
    header: true, paid: true, failure: { caption: 'mitgliederexport', text: cutTextTarget } },
  // A workbook keeps nothing of a member file it cannot read whole, and a
  // text file whose first member is cut keeps no member's line: nothing to
  // download, as the command line leaves nothing.
  { label: 'defekte Mitgliederdatei, Ziel eine Arbeitsmappe: nichts herunterzuladen',
    folder: 'broken', separator: ';', header: true, paid: true, target: 'DEFEKT.xlsx',
    failure: { caption: 'mitgliederexport', text: 'Lesen über das Dateiende hinaus.' } },
  { label: 'defekte Mitgliederdatei, angekreuzte Arbeitsmappe: nichts herunterzuladen',
    folder: 'broken', separator: ';', paid: true, box: [true],
    failure: { caption: 'mitgliederexport', text: 'Lesen über das Dateiende hinaus.' } },
  { label: 'schon das erste Mitglied ist unvollständig: nichts herunterzuladen', folder: 'stub',
    separator: ';', header: true, paid: true,
    failure: { caption: 'mitgliederexport', text: cutTextTarget } },
];

// The checks' messages, each with the command line's arguments that meet
// the same check.
const checkCases = [
  { label: 'OK ohne Angaben', folder: null, cliArgs: ['', ''] },
  { label: 'leeres Trennzeichen', folder: 'mgb', separator: '',
    cliArgs: ['-s', '', 'MITGLIED.MGB', 'X.TXT'] },
  { label: 'Trennzeichen ohne Windows-1252-Zeichen', folder: 'mgb', separator: '→',
    cliArgs: ['-s', '→', 'MITGLIED.MGB', 'X.TXT'] },
  { label: 'Mitgliederdatei nicht unter den gewählten', folder: 'mgb', member: 'FEHLT.MGB',
    target: 'FEHLT.TXT', cliArgs: ['FEHLT.MGB', 'FEHLT.TXT'] },
  { label: 'keine Mitgliederdatei', folder: 'mgb', member: 'MITGLIED.BTR', target: 'B.TXT',
    cliArgs: ['MITGLIED.BTR', 'B.TXT'] },
  // A chosen file that is no member file stands in Mitglieder-Datei, as the
  // desktop puts it: OK tells why it is none.
  { label: 'X.DAT gewählt', folder: 'dat', cliArgs: ['X.DAT', 'X.DAT.TXT'] },
  { label: 'nur die Beitragssatzdatei gewählt', folder: 'btr',
    cliArgs: ['MITGLIED.BTR', 'MITGLIED.BTR.TXT'] },
];

// Whether the workbook box ends ticked.
const boxTicked = (c) => Boolean(c.box && c.box[c.box.length - 1]);

function cliSwitches(c) {
  const args = ['-y', '-s', c.separator];
  if (boxTicked(c)) args.push('--xlsx');
  if (c.header) args.push('-H');
  if (c.rateName) args.push('-b');
  if (c.rateAmount) args.push('-a');
  if (c.paid) args.push('-p');
  if (c.unpaid) args.push('--unpaid');
  return args;
}

// The command line's messages: "Caption: Text" after its prefix, without
// its notes, which the page shows otherwise.
function cliMessages(stderr) {
  return stderr.split('\n')
    .filter((line) => line.startsWith('mitgliederexport-cli: ') && !line.includes(': Hinweis: '))
    .map((line) => line.slice('mitgliederexport-cli: '.length))
    .map((line) => {
      const at = line.indexOf(': ');
      return { caption: line.slice(0, at), text: line.slice(at + 2) };
    });
}

// The command line's note on lines a spreadsheet splits: how many members,
// and the separator it suggests. The page says it in the window's words.
function splitRowsNote(stderr) {
  const count = /Hinweis: Bei (\d+) Mitglied/.exec(stderr);
  const suggestion = /In keinem Feld kommt .+? vor\./.exec(stderr);
  return count && { count: count[1], suggestion: suggestion && suggestion[0] };
}

// What the command line writes for an export case, run on the same files.
function expectedExport(fixtures, c) {
  const folder = path.join(fixtures.dir, c.folder);
  const member = fixtures.files(c.folder).find((f) => /MG[LB]$/i.test(f));
  const target = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'mgx-cli-')),
                           c.target || 'out.txt');
  const run = spawnSync(cli, [...cliSwitches(c), path.basename(member), target],
                        { cwd: folder, encoding: 'utf8' });
  assert.equal(run.status, c.failure ? 2 : 0, run.stderr);
  // A failed workbook may leave no file at all.
  const bytes = fs.existsSync(target) ? fs.readFileSync(target) : Buffer.alloc(0);
  fs.rmSync(path.dirname(target), { recursive: true });
  return { bytes, messages: cliMessages(run.stderr), splitRows: splitRowsNote(run.stderr),
           memberLines: memberLines(bytes, c),
           target: c.download || c.target || path.basename(member) + (boxTicked(c) ? '.xlsx' : '.TXT') };
}

// How many members' lines a text target holds: its CR LF lines without the
// header. A workbook (or what is left of one) holds none that a failed
// export could offer.
function memberLines(bytes, c) {
  if (bytes.subarray(0, 2).equals(Buffer.from('PK')))
    return 0;
  const lines = bytes.toString('latin1').split('\r\n').length - 1;
  return Math.max(0, lines - (c.header ? 1 : 0));
}

// A zip's entries by its central directory, in order, each unpacked and
// checked against the CRC and size the directory gives.
function zipParts(zip) {
  const end = zip.length - 22;
  assert.equal(zip.readUInt32LE(end), 0x06054b50, 'no end record');
  const parts = [];
  let at = zip.readUInt32LE(end + 16);
  for (let i = 0; i < zip.readUInt16LE(end + 10); ++i) {
    assert.equal(zip.readUInt32LE(at), 0x02014b50);
    const method = zip.readUInt16LE(at + 10);
    const crc = zip.readUInt32LE(at + 16);
    const packed = zip.readUInt32LE(at + 20);
    const size = zip.readUInt32LE(at + 24);
    const nameLength = zip.readUInt16LE(at + 28);
    const local = zip.readUInt32LE(at + 42);
    const name = zip.toString('latin1', at + 46, at + 46 + nameLength);
    at += 46 + nameLength + zip.readUInt16LE(at + 30) + zip.readUInt16LE(at + 32);
    const start = local + 30 + zip.readUInt16LE(local + 26) + zip.readUInt16LE(local + 28);
    const stored = zip.subarray(start, start + packed);
    const bytes = method === 8 ? zlib.inflateRawSync(stored) : stored;
    assert.equal(bytes.length, size, name);
    assert.equal(zlib.crc32(bytes), crc, name);
    parts.push({ name, text: bytes.toString('latin1') });
  }
  return parts;
}

function expectedCheck(fixtures, c) {
  const cwd = c.folder ? path.join(fixtures.dir, c.folder) : fixtures.dir;
  const run = spawnSync(cli, c.cliArgs, { cwd, encoding: 'utf8' });
  assert.equal(run.status, 1, run.stderr);
  return cliMessages(run.stderr);
}

// One case through the page: choose the files, set the controls, press OK,
// answer every message with its first button, and take what comes out.
// The driver answers for the engine (see the three suites).
async function runCase(driver, fixtures, c) {
  const setBox = async () => {
    for (const tick of c.box || [])
      if (tick)
        await driver.click('checkbox', names.workbook);
      else
        await driver.untick(names.workbook);
  };
  await driver.open();
  if (c.boxFirst)
    await setBox();
  if (c.choices)
    for (const [folder, ...files] of c.choices)
      await driver.chooseFiles(files.map((name) => path.join(fixtures.dir, folder, name)));
  else if (c.folder)
    await driver.chooseFiles(fixtures.files(c.folder));
  if (c.member !== undefined)
    await driver.setText(names.member, c.member);
  if (c.target !== undefined)
    await driver.setText(names.target, c.target);
  if (c.separator !== undefined)
    await driver.setText(names.separator, c.separator);
  if (c.header)
    await driver.click('radio', names.header);
  for (const [key, name] of [['rateName', names.rateName], ['rateAmount', names.rateAmount],
                             ['paid', names.paid], ['unpaid', names.unpaid]])
    if (c[key])
      await driver.click('checkbox', name);
  if (!c.boxFirst)
    await setBox();
  return driver.pressOk();
}

// Waits until the export the OK press started has ended, answering each
// message box on the way: answers what the boxes said and how it ended.
async function watchExport(driver, before) {
  const messages = [];
  // Generous: an export on a loaded machine may take its time.
  const deadline = Date.now() + 120000;
  while (Date.now() < deadline) {
    const box = await driver.openMessage();
    if (box) {
      messages.push({ caption: box.caption, text: box.text });
      await driver.answerMessage();
      continue;
    }
    const state = await driver.pageState();
    if (state.exports !== before)
      return { messages, outcome: state.outcome };
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error('the export did not end');
}

// The rows of a CSV text whose separator is ";", quotes doubled inside
// quoted fields.
function csvRows(text) {
  const rows = [];
  let row = [];
  let field = '';
  let quoted = false;
  for (let i = 0; i < text.length; ++i) {
    const c = text[i];
    if (quoted) {
      if (c === '"' && text[i + 1] === '"')
        field += text[++i];
      else if (c === '"')
        quoted = false;
      else
        field += c;
    } else if (c === '"') {
      quoted = true;
    } else if (c === ';') {
      row.push(field);
      field = '';
    } else if (c === '\r' && text[i + 1] === '\n') {
      row.push(field);
      rows.push(row);
      row = [];
      field = '';
      ++i;
    } else {
      field += c;
    }
  }
  return rows;
}

// The command line's Beitragsübersicht of a folder's member file, as cells.
function expectedSummary(fixtures, folder) {
  const member = fixtures.files(folder).find((f) => /MG[LB]$/i.test(f));
  const run = spawnSync(cli, ['--summary', '--csv', '--encoding', 'utf-8', path.basename(member)],
                        { cwd: path.join(fixtures.dir, folder), encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  return { member: path.basename(member), rows: csvRows(run.stdout) };
}

// Waits until the page shows the Beitragsübersicht of the member file
// Member, and answers it.
async function shownSummary(driver, member) {
  const deadline = Date.now() + 30000;
  while (Date.now() < deadline) {
    const shown = await driver.summary();
    if (shown && shown.member === member)
      return shown;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`the summary of ${member} did not show`);
}

// The table run in one engine.
function defineSuite({ test, before, after }, makeDriver, engine) {
  let fixtures;
  let driver;
  before(async () => {
    fixtures = makeFixtures();
    driver = await makeDriver();
  });
  after(async () => {
    if (driver)
      await driver.close();
    if (fixtures)
      fixtures.remove();
  });

  for (const c of exportCases.filter((c) => !c.engines || c.engines.includes(engine)))
    test(c.label, async () => {
      const expected = expectedExport(fixtures, c);
      const result = await runCase(driver, fixtures, c);
      assert.equal(result.target, expected.target);
      if (c.failure) {
        assert.deepEqual(result.messages, [c.failure]);
        // The command line says the same of the member file.
        assert.deepEqual(expected.messages.map((m) => m.text), [c.failure.text]);
        assert.equal(result.outcome, 'failed');
        // The whole lines are offered where the command line keeps some
        // members' lines, and nothing where it keeps none.
        const offer = await driver.result();
        if (!expected.memberLines) {
          assert.equal(offer, null, `nothing to offer, yet the page says: ${JSON.stringify(offer)}`);
          return;
        }
        assert.ok(offer && offer.link, 'the whole lines are not offered');
        const partial = await driver.downloadWholeLines();
        assert.ok(partial.equals(expected.bytes), 'the whole lines differ from the command line\'s');
        return;
      }
      // The window's warning on split lines, after the export: the same
      // count and suggestion as the command line's note.
      const warnings = result.messages.filter((m) => m.text.startsWith('Die Textdatei wurde geschrieben.'));
      assert.equal(warnings.length, expected.splitRows ? 1 : 0);
      if (expected.splitRows) {
        assert.equal(warnings[0].caption, 'Warnung!');
        assert.match(warnings[0].text, new RegExp(`Bei ${expected.splitRows.count} Mitglied`));
        if (expected.splitRows.suggestion)
          assert.ok(warnings[0].text.includes(expected.splitRows.suggestion), warnings[0].text);
        // The page has no command line: against a line break it names its
        // own workbook box.
        assert.doesNotMatch(warnings[0].text, /mitgliederexport-cli|--csv/);
        if (warnings[0].text.includes('Zeilenumbruch'))
          assert.ok(warnings[0].text.includes(`"${names.workbook}"`), warnings[0].text);
      }
      assert.deepEqual(result.messages.filter((m) => !warnings.includes(m)), expected.messages);
      assert.equal(result.outcome, 'completed');
      // The box shows what was written: a workbook (a zip) exactly when ticked.
      assert.equal(result.workbookBox, /\.xlsx$/i.test(expected.target));
      assert.equal(result.download.subarray(0, 4).equals(Buffer.from('PK\x03\x04', 'latin1')),
                   result.workbookBox);
      if (result.workbookBox)
        // The browser's deflate packs the parts its own way: the same parts,
        // unpacked, in the same order.
        assert.deepEqual(zipParts(result.download), zipParts(expected.bytes));
      else
        assert.ok(result.download.equals(expected.bytes),
                  `the download (${result.download.length} bytes) differs from the command line's ` +
                  `(${expected.bytes.length} bytes)`);
      if (c.note)
        assert.match(result.note, new RegExp(`"${c.note}"`));
      else if (c.noteIncludes)
        assert.ok(result.note.includes(c.noteIncludes), result.note);
      else
        assert.equal(result.note, '');
    });

  // The Beitragsübersicht under the preview, as soon as the files are
  // chosen: the command line's --summary, cell for cell; the total bold.
  for (const folder of ['mgb', 'mgl', 'missing', 'short', 'gross'])
    test(`Beitragsübersicht wie --summary: ${folder}`, async () => {
      const expected = expectedSummary(fixtures, folder);
      await driver.open();
      await driver.chooseFiles(fixtures.files(folder));
      const shown = await shownSummary(driver, expected.member);
      assert.deepEqual(shown.rows, expected.rows);
      assert.equal(shown.boldTotal, !/MGL$/.test(expected.member));
    });

  for (const c of checkCases)
    test(`Meldung: ${c.label}`, async () => {
      const expected = expectedCheck(fixtures, c);
      const result = await runCase(driver, fixtures, c);
      assert.deepEqual(result.messages, expected);
      assert.equal(result.download, null);
    });

  // A member or rate file changed or gone since it was chosen: the same
  // message in every engine, asking to choose the files again, and nothing
  // offered. An engine that still hands out the bytes as chosen (WebKit
  // keeps a file it has read whole) exports those, as chosen.
  // Saved again by another program, a while after the choice (WebKit tells
  // a change only by a modification time other than the one it saw, to the
  // second, and then reads zeros past the new end).
  const shorten = (f, length) => {
    fs.truncateSync(f, length);
    const later = new Date(Date.now() + 60000);
    fs.utimesSync(f, later, later);
  };
  const changes = [
    { label: 'gelöschte Mitgliederdatei', file: 'MITGLIED.MGB', change: (f) => fs.rmSync(f) },
    { label: 'gelöschte Beitragssatzdatei', file: 'MITGLIED.BTR', change: (f) => fs.rmSync(f) },
    { label: 'gekürzte Mitgliederdatei', file: 'MITGLIED.MGB', change: (f) => shorten(f, 4 * 174) },
    { label: 'gekürzte Beitragssatzdatei', file: 'MITGLIED.BTR', change: (f) => shorten(f, 100) },
  ];
  for (const change of changes)
    test(`seit der Wahl ${change.label}: die Dateien noch einmal wählen`, async () => {
      const folder = fixtures.copy('mgb');
      await driver.open();
      await driver.chooseFiles(['MITGLIED.MGB', 'MITGLIED.BTR'].map((n) => path.join(folder, n)));
      await driver.click('checkbox', names.rateName);
      const chosen = expectedExport({ dir: path.dirname(folder), files: () => [path.join(folder, 'MITGLIED.MGB')] },
                                    { folder: path.basename(folder), separator: ';', rateName: true });
      change.change(path.join(folder, change.file));
      const result = await driver.pressOk();
      if (result.outcome === 'completed' && /gekürzt/.test(change.label)) {
        assert.deepEqual(result.messages, []);
        assert.ok(result.download.equals(chosen.bytes), 'the export read bytes that were not chosen');
        return;
      }
      assert.equal(result.outcome, 'failed');
      assert.equal(result.messages.length, 1, JSON.stringify(result.messages));
      const [message] = result.messages;
      assert.equal(message.caption, 'mitgliederexport');
      assert.ok(message.text.includes(`"${change.file}"`), message.text);
      assert.match(message.text, /verändert, ersetzt oder gelöscht.*noch einmal aus/);
      assert.equal(result.download, null);
      assert.equal(await driver.result(), null);
    });

  // The browser saves into its download folder under a plain name: a name
  // with folders, or with characters it would replace, is refused before
  // anything is written, rather than saved under another name.
  for (const target of ['C:\\Daten\\liste.txt', 'sub/liste.txt', 'Kasse: Liste.txt',
                        'liste?.txt', 'liste.txt.'])
    test(`Ziel-Datei, die der Browser so nicht speichert: ${target}`, async () => {
      const result = await runCase(driver, fixtures, { folder: 'mgb', separator: ';', target });
      assert.equal(result.outcome, 'failed');
      assert.equal(result.download, null);
      assert.equal(result.messages.length, 1);
      const [message] = result.messages;
      assert.equal(message.caption, 'mitgliederexport');
      assert.ok(message.text.includes(`"${target}"`), message.text);
      assert.match(message.text, /Download-Ordner/);
      assert.equal(await driver.result(), null);
    });

  test('keine Anfrage verlässt die Seite', async () => {
    const outside = await driver.requestsBeyondThePage();
    assert.deepEqual(outside, []);
    assert.equal(await driver.fetchOutsideRefused(), true);
  });
}

// Functions run inside the page, the same in every engine.
const inPage = {
  openMessage: () => {
    const box = document.querySelector('dialog[open]');
    return box && { caption: box.querySelector('h2').textContent,
                    text: box.querySelector('p').textContent };
  },
  pageState: () => ({ exports: document.querySelector('main').dataset.exports,
                      outcome: document.querySelector('main').dataset.outcome }),
  shown: () => {
    const note = document.querySelector('[role=note]');
    return { target: document.getElementById('Edit2').value,
             workbookBox: document.querySelector('[aria-label="Als Excel-Arbeitsmappe (.xlsx)"]').checked,
             note: note.hidden ? '' : note.textContent };
  },
  // The Beitragsübersicht shown, with the member file it is of; null while
  // none is shown.
  summary: () => {
    const table = document.getElementById('summary-table');
    if (document.getElementById('summary').hidden || !table.dataset.member)
      return null;
    const last = table.rows[table.rows.length - 1];
    return { member: table.dataset.member,
             rows: Array.from(table.rows, (row) => Array.from(row.cells, (cell) => cell.textContent)),
             boldTotal: Number(getComputedStyle(last.cells[last.cells.length - 1]).fontWeight) >= 600 };
  },
  // After Abbrechen: the form as at the start, no result, no message.
  isFresh: () => document.getElementById('summary').hidden &&
    document.getElementById('Edit1').value === '' &&
    document.getElementById('Edit3').value === ';' &&
    !document.querySelector('[aria-label="Als Excel-Arbeitsmappe (.xlsx)"]').checked &&
    document.getElementById('result').hidden && !document.querySelector('dialog[open]'),
  // What the result shows, null when it is hidden: its text and whether it
  // offers a download.
  result: () => {
    const box = document.getElementById('result');
    return box.hidden ? null : { text: box.textContent, link: Boolean(box.querySelector('a')) };
  },
  resources: () => performance.getEntriesByType('resource').map((e) => e.name),
  fetchOutside: () => fetch('http://127.0.0.1:9/').then(() => false, () => true),
  // The page itself, and what it holds: its Worker and downloads (blob:),
  // its icon (data:).
  withinThePage: (address, pageUrl) =>
    address === pageUrl || address.startsWith('blob:') || address.startsWith('data:'),
};

// Chromium on its own talks to Google's services; these keep it quiet, so
// that any request seen comes from the page (also the release's download
// page, tests/release).
const chromiumQuiet = ['--no-sandbox', '--disable-background-networking', '--disable-component-update',
                       '--disable-domain-reliability', '--disable-sync', '--no-pings', '--no-first-run',
                       '--disable-default-apps', '--disable-features=OptimizationHints,Translate'];

// Firefox saves every download into the folder given, without asking.
const firefoxDownloads = (downloads) => ({
  'browser.download.dir': downloads,
  'browser.download.folderList': 2,
  'browser.download.useDownloadDir': true,
  'browser.download.always_ask_before_handling_new_types': false,
});

module.exports = {
  page, names, defineSuite, watchExport, inPage, generator, examples, cli, chromiumQuiet, firefoxDownloads,
};
