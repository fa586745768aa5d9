// The page: draws the window that form/ describes, hands the user's input to
// the Worker (worker.js), which runs form/ and export/ as WebAssembly, and
// shows what comes back. It decides nothing: every check, message, proposal
// and byte of the target comes from the Worker.
'use strict';
(() => {
  const $ = (id) => document.getElementById(id);
  const page = $('page');
  const form = $('form');
  const dialog = $('message');

  const worker = new Worker(URL.createObjectURL(
    new Blob([$('worker-source').textContent], { type: 'text/javascript' })));

  // ---- Talking to the Worker -------------------------------------------

  // A call the Worker could not answer leaves the page broken (see
  // breakDown): its promise then stays unsettled, as every later one.
  let nextCall = 1;
  const waiting = new Map();
  function call(method, ...args) {
    const id = nextCall++;
    return new Promise((resolve) => {
      waiting.set(id, resolve);
      worker.postMessage({ kind: 'call', id, method, args });
    });
  }

  // The files the user chose, each by its key, which the Worker reads it by.
  // A key names one file for good: a read that comes late, after another
  // choice, still reaches the file it meant or none.
  const chosen = new Map();
  let nextKey = 1;
  // The target as it grows: Blob parts, merged now and then so that the page
  // holds references, not bytes.
  let target = { merged: new Blob([]), parts: [] };

  function resetTarget() {
    target = { merged: new Blob([]), parts: [] };
  }
  function mergeTarget() {
    if (target.parts.length)
      target = { merged: new Blob([target.merged, ...target.parts]), parts: [] };
    return target.merged;
  }

  // A file read slice after slice is read on through one byte stream of a
  // few MiB: a stream opened per slice costs Chromium more than the slice's
  // bytes. Each stream checks once, as it opens, that the file is still the
  // one chosen, so a file changed while it is read is found a few MiB on.
  // Each of the Worker's calls opens its own (Fresh), so that none gets
  // bytes that were read for an earlier one.
  const streamSize = 4 * 1024 * 1024;
  const streams = new Map();
  let reading = Promise.resolve();

  function dropStreams() {
    for (const stream of streams.values())
      stream.reader.cancel().catch(() => {});
    streams.clear();
  }

  // Reads Count bytes at Offset of the chosen File into the Worker's Buffer:
  // answers the buffer and how much it holds, or null where the engine's
  // streams take no buffer of ours.
  async function readInto(file, offset, count, buffer) {
    let stream = streams.get(file);
    if (!stream || stream.next !== offset || stream.end < offset + count) {
      if (stream)
        stream.reader.cancel().catch(() => {});
      streams.delete(file);
      const end = offset + Math.max(count, streamSize);
      let reader;
      try {
        reader = chosen.get(file).slice(offset, end).stream().getReader({ mode: 'byob' });
      } catch (error) {
        return null;
      }
      stream = { next: offset, end, reader };
      streams.set(file, stream);
    }
    let length = 0;
    try {
      while (length < count) {
        const { value, done } = await stream.reader.read(new Uint8Array(buffer, length, count - length));
        if (value)
          buffer = value.buffer;
        if (done)
          break;
        length += value.byteLength;
      }
    } finally {
      stream.next = offset + length;
      if (length < count) {
        stream.reader.cancel().catch(() => {});
        streams.delete(file);
      }
    }
    return { buffer, length };
  }

  // A slice holds the bytes the file had when it was chosen: one that comes
  // back shorter (Firefox reads a file that shrank since) is of a changed
  // file, which the Worker hears of as of one the browser no longer reads.
  const whole = (count, filled) => (filled.length === count ? filled : null);

  // The file the user picked, where the engine lets the page write one
  // (showSaveFilePicker): the target goes there as it is written, in order.
  // Reads wait while much is still to be written, so that what the page
  // holds stays bounded however large the target grows.
  let saving = null;
  function saveInto(writable) {
    let queue = Promise.resolve();
    let pending = 0;
    let waiting = [];
    const settle = () => {
      for (const wake of waiting.splice(0))
        wake();
    };
    const task = (size, act) => {
      pending += size;
      queue = queue.then(act).then(() => {
        pending -= size;
        settle();
      });
    };
    return {
      failed: false,
      write(part) {
        task(part.byteLength, () => writable.write(part).catch(() => { this.failed = true; }));
      },
      truncate(length) {
        task(0, () => writable.truncate(length).catch(() => { this.failed = true; }));
      },
      async room() {
        while (pending > 64 * 1024 * 1024 && !this.failed)
          await new Promise((wake) => waiting.push(wake));
      },
      // Kept: the file holds the target; else it stays as it was.
      async end(keep) {
        await queue;
        if (keep && !this.failed)
          await writable.close().catch(() => { this.failed = true; });
        else
          await writable.abort().catch(() => {});
        return keep && !this.failed;
      },
    };
  }

  const pageMethods = {
    async read(file, offset, count, buffer, fresh) {
      if (saving)
        await saving.room();
      // One read at a time: a stream serves its reads in order.
      const done = reading.then(async () => {
        if (fresh)
          dropStreams();
        try {
          // The Worker reads ahead, past the end of the file too.
          const size = Math.max(0, Math.min(count, chosen.get(file).size - offset));
          const filled = buffer && (await readInto(file, offset, size, buffer));
          if (filled)
            return whole(size, filled);
          const bytes = await chosen.get(file).slice(offset, offset + size).arrayBuffer();
          return whole(size, { buffer: bytes, length: bytes.byteLength });
        } catch (error) {
          return null;
        }
      });
      reading = done;
      return done;
    },
    message: (text, caption, style, buttons) => showMessage(text, caption, style, buttons),
  };

  worker.onmessage = ({ data }) => {
    switch (data.kind) {
      case 'reply': {
        const resolve = waiting.get(data.id);
        waiting.delete(data.id);
        if ('error' in data)
          breakDown();
        else
          resolve(data.value);
        break;
      }
      case 'call':
        pageMethods[data.method](...data.args).then((value) => {
          const transfer = value && value.buffer instanceof ArrayBuffer ? [value.buffer] : [];
          worker.postMessage({ kind: 'reply', id: data.id, value }, transfer);
        });
        break;
      case 'write':
        if (saving)
          saving.write(data.part);
        else
          target.parts.push(data.part);
        if (target.parts.length >= 16)
          mergeTarget();
        break;
      case 'truncate':
        if (saving)
          saving.truncate(data.length);
        else
          target = { merged: mergeTarget().slice(0, data.length), parts: [] };
        break;
      case 'progress':
        $('progress-bar').value = data.size ? data.done / data.size : 1;
        break;
      case 'broken':
        breakDown();
        break;
    }
  };

  // ---- The form, built from its design ----------------------------------

  const controls = {};
  const accelerators = new Map();
  let design;
  let texts;

  // A caption with its accelerator letter underlined.
  function captionInto(element, text, accelerator) {
    element.textContent = '';
    if (accelerator < 0) {
      element.append(text);
      return;
    }
    const letter = document.createElement('u');
    letter.className = 'accelerator';
    letter.textContent = text[accelerator];
    element.append(text.slice(0, accelerator), letter, text.slice(accelerator + 1));
  }

  function describe(element, control) {
    element.setAttribute('aria-label', control.accessibleName);
    const description = document.createElement('span');
    description.id = 'description-' + control.name;
    description.hidden = true;
    description.textContent = control.accessibleDescription;
    element.setAttribute('aria-describedby', description.id);
    form.append(description);
  }

  function makeControl(control) {
    let element;
    let focusable;
    switch (control.kind) {
      case 'label':
        element = document.createElement('label');
        element.className = 'caption';
        captionInto(element, control.text, control.accelerator);
        if (control.labelFor)
          element.htmlFor = control.labelFor;
        if (control.focusTarget)
          accelerators.set(control.text[control.accelerator].toLowerCase(), control.focusTarget);
        break;
      case 'edit':
        element = focusable = document.createElement('input');
        element.type = 'text';
        element.autocomplete = 'off';
        element.spellcheck = false;
        if (control.maxLength > 0) {
          element.maxLength = control.maxLength;
          element.classList.add('short');
        }
        break;
      case 'button':
      case 'ok':
      case 'cancel': {
        element = focusable = document.createElement('button');
        element.type = 'button';
        if (control.kind !== 'button') {
          const glyph = document.createElementNS('http://www.w3.org/2000/svg', 'svg');
          glyph.setAttribute('aria-hidden', 'true');
          const use = document.createElementNS('http://www.w3.org/2000/svg', 'use');
          use.setAttribute('href', control.kind === 'ok' ? '#glyph-ok' : '#glyph-cancel');
          glyph.append(use);
          element.append(glyph);
        }
        const caption = document.createElement('span');
        captionInto(caption, control.text, control.accelerator);
        element.append(caption);
        break;
      }
      case 'radio':
      case 'checkbox': {
        element = document.createElement('label');
        element.className = 'choice';
        focusable = document.createElement('input');
        focusable.type = control.kind;
        if (control.kind === 'radio')
          focusable.name = 'fieldnames';
        const caption = document.createElement('span');
        captionInto(caption, control.text, control.accelerator);
        element.append(focusable, caption);
        break;
      }
    }
    const named = focusable || element;
    named.id = control.name;
    if (focusable)
      describe(focusable, control);
    controls[control.name] = named;
    return element;
  }

  // Rows as the design places them, top to bottom; the radio buttons
  // together in one group. Tab follows them as they are seen, row by row,
  // left to right.
  function buildForm() {
    const sorted = [...design.controls].sort((a, b) => a.top - b.top || a.left - b.left);
    const rows = [];
    for (const control of sorted) {
      const row = rows[rows.length - 1];
      if (row && Math.abs(row[0].top - control.top) <= 6)
        row.push(control);
      else
        rows.push([control]);
    }
    // A row that starts right of the others' edge stands under the fields.
    const edge = Math.min(...design.controls.map((c) => c.left));
    let group = null;
    for (const row of rows) {
      row.sort((a, b) => a.left - b.left);
      const radios = row.every((c) => c.kind === 'radio');
      const buttons = row.every((c) => c.kind === 'ok' || c.kind === 'cancel');
      const box = document.createElement('div');
      box.className = buttons ? 'buttons' : 'row';
      if (!buttons && row[0].left > edge)
        box.classList.add('indented');
      for (const control of row)
        box.append(makeControl(control));
      if (radios) {
        if (!group) {
          group = document.createElement('div');
          group.className = 'group';
          group.setAttribute('role', 'radiogroup');
          group.setAttribute('aria-label', texts.radioGroup);
          form.append(group);
        }
        group.append(box);
        continue;
      }
      group = null;
      form.append(box);
    }
    const chooser = document.createElement('input');
    chooser.type = 'file';
    chooser.multiple = true;
    chooser.accept = design.accept;
    chooser.className = 'chooser';
    chooser.tabIndex = -1;
    chooser.setAttribute('aria-hidden', 'true');
    chooser.id = 'chooser';
    controls.Button1.after(chooser);
    chooser.addEventListener('change', () => {
      choose(Array.from(chooser.files));
      chooser.value = '';
    });
    controls[design.defaultButton].classList.add('default');
  }

  // ---- What the controls hold ------------------------------------------

  // The controls form/ binds to the model, by name: the state the Worker
  // answers names them.
  let bound = [];
  const ticks = (element) => element.type === 'checkbox' || element.type === 'radio';
  const valueOf = (name) => (ticks(controls[name]) ? controls[name].checked : controls[name].value);

  // What the Worker holds, as far as the page knows: what it last showed,
  // and the edits sent since, each as its control holds it. A field keeps
  // no line break: a member file's name with one stays the model's, unless
  // the user edits the field.
  let sent = {};
  let model = {};
  // The last call whose answer is the state to show: an earlier answer is
  // older than what the controls hold.
  let exchange = 0;

  function show(s) {
    bound = Object.keys(s);
    for (const name of bound) {
      // Untouched where it holds the value already: the caret stays.
      const showing = valueOf(name) === s[name] ||
        (model[name] === s[name] && valueOf(name) === sent[name]);
      if (!showing && ticks(controls[name]))
        controls[name].checked = s[name];
      else if (!showing)
        controls[name].value = s[name];
      sent[name] = valueOf(name);
    }
    model = { ...s };
  }

  // A call that answers the form's state, shown when no later one is on
  // its way. Where the answer holds more, stateOf picks the state out of
  // it; the whole answer is returned.
  async function exchangeState(method, args = [], stateOf = (answer) => answer) {
    const count = ++exchange;
    const answer = await call(method, ...args);
    if (count === exchange)
      show(stateOf(answer));
    return answer;
  }

  // The user's edits go to the Worker one by one, as changes: what the
  // Worker makes of them (a ticked box changes the target's name) comes
  // back, and a later edit cannot be undone by an earlier state.
  function sync() {
    const changes = {};
    for (const name of bound)
      if (valueOf(name) !== sent[name])
        changes[name] = sent[name] = valueOf(name);
    if (Object.keys(changes).length)
      exchangeState('edit', [changes]);
  }

  // ---- Preview and note --------------------------------------------------

  let previewCount = 0;
  let previewTimer = 0;
  function schedulePreview() {
    clearTimeout(previewTimer);
    previewTimer = setTimeout(updatePreview, 120);
  }

  // The note under the form: what the last choice and the preview have to
  // say, each a paragraph (more may come: give it a kind of its own).
  const notes = { choice: [], preview: [] };
  function showNote(kind, ...said) {
    notes[kind] = said.filter(Boolean);
    const box = $('note');
    box.textContent = '';
    for (const text of Object.values(notes).flat())
      box.append(paragraph(text));
    box.hidden = !box.childElementCount;
  }
  function clearNotes() {
    for (const kind of Object.keys(notes))
      showNote(kind);
  }

  // Where the preview's table is wider than its frame, a line says that
  // more columns follow to the right.
  function markMoreColumns() {
    const frame = $('preview-frame');
    $('preview-more').hidden = $('preview').hidden || frame.scrollWidth <= frame.clientWidth + 1;
  }

  async function updatePreview() {
    const count = ++previewCount;
    sync();
    const answer = await call('preview');
    if (count !== previewCount)
      return;
    const table = $('preview-table');
    table.textContent = '';
    showNote('preview', answer && answer.note);
    if (!answer) {
      $('preview').hidden = true;
      return;
    }
    answer.rows.forEach((cells, index) => {
      const row = table.insertRow();
      for (const cell of cells) {
        const element = document.createElement(index === 0 ? 'th' : 'td');
        element.textContent = cell;
        row.append(element);
      }
    });
    $('preview-empty').hidden = answer.rows.length > 1;
    $('preview-caption').textContent = answer.caption;
    $('preview').hidden = false;
    markMoreColumns();
    updateSummary();
  }

  // ---- The Beitragsübersicht ---------------------------------------------

  // Counted once for each member file: after a choice, or another name in
  // Mitglieder-Datei.
  let summaryFor = null;
  let summaryLeft = false;
  async function updateSummary() {
    const key = `${fileChanges}\n${controls.Edit1.value}`;
    if (key === summaryFor)
      return;
    summaryFor = key;
    const answer = await call('summary');
    if (key !== summaryFor)
      return;
    // Left for an export that was asked for meanwhile: counted after it.
    if (answer && answer.later) {
      summaryFor = null;
      summaryLeft = true;
      showSummary(null);
      return;
    }
    showSummary(answer);
  }

  function showSummary(answer) {
    const table = $('summary-table');
    table.textContent = '';
    $('summary').hidden = !answer;
    delete table.dataset.member;
    if (!answer)
      return;
    answer.rows.forEach((cells, index) => {
      const row = table.insertRow();
      if (answer.total && index === answer.rows.length - 1)
        row.className = 'total';
      cells.forEach((cell, column) => {
        const element = document.createElement(index === 0 ? 'th' : 'td');
        element.textContent = cell;
        if (answer.numbers[column])
          element.className = 'number';
        row.append(element);
      });
    });
    table.dataset.member = answer.member;
  }

  // ---- Choosing files ----------------------------------------------------

  // The Worker decides whether the new files replace the chosen ones or
  // join them, and answers the keys of the files it holds now. The last
  // choice or reset on its way tells which files the page may let go.
  let fileChanges = 0;
  function keepOnly(keys) {
    for (const key of [...chosen.keys()])
      if (!keys.includes(key))
        chosen.delete(key);
  }

  // While an export runs, its files stay what they were: a choice or a drop
  // then is ignored; so is a drop without files (a text, a link), which
  // leaves the last result where it is. Unread: notes on what the drop held
  // that the browser did not read, shown with what the choice says.
  async function choose(files, unread = []) {
    if (busy)
      return;
    if (!files.length) {
      if (unread.length)
        showNote('choice', ...unread);
      return;
    }
    sync();
    const named = files.map((file) => {
      const key = nextKey++;
      chosen.set(key, file);
      return { key, name: file.name, size: file.size };
    });
    const change = ++fileChanges;
    const answer = await exchangeState('choose', [named], (a) => a.state);
    if (change === fileChanges) {
      keepOnly(answer.held);
      showNote('choice', answer.note, ...unread);
    }
    clearResult();
    schedulePreview();
  }

  // What a drop holds, taken while its event lasts: the engine empties the
  // transfer after it.
  function dropped(transfer) {
    return {
      files: Array.from(transfer.files || []),
      entries: Array.from(transfer.items || [])
        .filter((item) => item.kind === 'file')
        .map((item) => item.webkitGetAsEntry && item.webkitGetAsEntry())
        .filter(Boolean),
    };
  }

  const fileOf = (entry) => new Promise((resolve, reject) => entry.file(resolve, reject));

  // The files directly inside a dropped folder, into Taken as they are read.
  async function readFolder(entry, taken) {
    const reader = entry.createReader();
    for (;;) {
      const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
      if (!batch.length)
        return;
      for (const inner of batch)
        if (inner.isFile)
          taken.push(await fileOf(inner));
    }
  }

  // A dropped folder gives the files directly inside it. Where the engine
  // reads no entry (Chromium, for a page opened from the disk), a dropped
  // file is taken as the drop hands it over; a folder then stays closed,
  // and a note names it, with what helps.
  async function droppedFiles({ files, entries }) {
    if (!entries.length)
      return { files, unread: [] };
    const taken = [];
    const unread = [];
    for (const entry of entries) {
      try {
        if (entry.isFile)
          taken.push(await fileOf(entry));
        else if (entry.isDirectory)
          await readFolder(entry, taken);
      } catch (error) {
        const file = entry.isFile && files.find((f) => f.name === entry.name);
        if (file)
          taken.push(file);
        else
          unread.push(texts.folderUnread.replace('%1', entry.name));
      }
    }
    return { files: taken, unread };
  }

  // ---- Messages ----------------------------------------------------------

  const icons = ['', '#icon-warning', '#icon-warning', '#icon-error'];
  function showMessage(text, caption, style, buttons) {
    return new Promise((resolve) => {
      $('message-caption').textContent = caption;
      $('message-text').textContent = text;
      const icon = dialog.querySelector('.message-icon');
      icon.classList.toggle('none', !icons[style]);
      icon.firstElementChild.setAttribute('href', icons[style]);
      const box = $('message-buttons');
      box.textContent = '';
      buttons.forEach((label, index) => {
        const button = document.createElement('button');
        button.value = String(index);
        button.textContent = label;
        if (index === 0)
          button.className = 'default';
        box.append(button);
      });
      dialog.returnValue = '';
      dialog.addEventListener('close', () => {
        // Only a question has a Yes; Esc answers No.
        resolve(buttons.length > 1 && dialog.returnValue === '0');
      }, { once: true });
      dialog.showModal();
      // A long text opens at its start, its first button focused all the same.
      box.firstElementChild.focus({ preventScroll: true });
      dialog.scrollTop = 0;
    });
  }

  // ---- OK and Abbrechen --------------------------------------------------

  let busy = false;
  let downloadUrl = '';

  // The result's link goes, and the bytes it held with it.
  function clearResult() {
    $('result').hidden = true;
    $('result').textContent = '';
    if (downloadUrl)
      URL.revokeObjectURL(downloadUrl);
    downloadUrl = '';
  }

  function download(blob, name, label) {
    if (downloadUrl)
      URL.revokeObjectURL(downloadUrl);
    downloadUrl = URL.createObjectURL(blob);
    const link = document.createElement('a');
    link.href = downloadUrl;
    link.download = name;
    link.textContent = label;
    return link;
  }

  function paragraph(text) {
    const p = document.createElement('p');
    p.textContent = text;
    return p;
  }

  // While an export runs only Abbrechen takes input; the focus, where it
  // stood on a control that is disabled now, waits there.
  function setBusy(on) {
    busy = on;
    page.setAttribute('aria-busy', String(on));
    const focused = document.activeElement;
    for (const [name, element] of Object.entries(controls))
      if (name !== design.cancelButton && element.tagName !== 'LABEL')
        element.disabled = on;
    if (on && focused && focused.disabled)
      controls[design.cancelButton].focus();
  }

  // What the last export came to, for whoever watches the page (a screen
  // reader hears the result; a test reads these).
  let exports = 0;
  function finished(outcome) {
    page.dataset.outcome = outcome;
    page.dataset.exports = String(++exports);
  }

  // Whether the browser hands out the Blob's bytes: one past what Chromium
  // keeps in memory breaks, and its download would end cancelled.
  async function deliverable(blob) {
    try {
      for (const at of new Set([0, blob.size - 1]))
        if (at >= 0)
          await blob.slice(at, at + 1).arrayBuffer();
      return true;
    } catch (error) {
      return false;
    }
  }

  // OK: the export, then its download, then the warning on lines a
  // spreadsheet splits, whose remedy is in the separator field, where the
  // focus goes then. A cancelled export gives the focus back where it was.
  // OK, and the export again into a file the user picks, where the engine
  // lets the page write one.
  const ok = () => exportTo(null);
  async function saveAs(name) {
    if (busy)
      return;
    let writable;
    try {
      const handle = await window.showSaveFilePicker({ suggestedName: name });
      writable = await handle.createWritable();
    } catch (error) {
      // The picker closed without a file: nothing changes.
      return;
    }
    await exportTo(writable);
  }

  async function exportTo(file) {
    if (busy)
      return;
    const focused = document.activeElement;
    saving = file && saveInto(file);
    setBusy(true);
    clearResult();
    resetTarget();
    const progressTimer = setTimeout(() => {
      $('progress').hidden = broken;
    }, 1000);
    let result;
    try {
      sync();
      result = await call('exportFile', Boolean(file));
    } finally {
      clearTimeout(progressTimer);
      $('progress').hidden = true;
      $('progress-bar').value = 0;
      setBusy(false);
    }
    if (summaryLeft) {
      summaryLeft = false;
      updateSummary();
    }
    const blob = new Blob([mergeTarget()], { type: 'application/octet-stream' });
    resetTarget();
    const box = $('result');
    let outcome = result.outcome;
    let next = outcome === 'cancelled' && focused && focused !== document.body && !focused.disabled
      ? focused : controls[design.firstFocus];
    const offered = outcome === 'completed' || (outcome === 'failed' && result.wholeLines);
    const written = saving && (await saving.end(offered));
    saving = null;
    if (file && offered && !written) {
      outcome = 'failed';
      await showMessage(texts.unwritten, texts.brokenCaption, 3, ['OK']);
    } else if (file && outcome === 'completed') {
      box.append(paragraph(result.summary), paragraph(texts.written));
      box.hidden = false;
      showNote('preview', result.note);
      if (result.warning) {
        await showMessage(result.warning, result.warningCaption, 1, ['OK']);
        next = controls[design.separator];
      }
    } else if (file && offered) {
      box.append(paragraph(result.summary), paragraph(texts.writtenWholeLines));
      box.hidden = false;
    } else if (offered && !(await deliverable(blob))) {
      outcome = 'failed';
      const picker = typeof window.showSaveFilePicker === 'function';
      const text = texts.undeliverable.replace('%1', result.target) + ' ' +
        (picker ? texts.saveInstead : texts.deliveredElsewhere);
      if (picker) {
        const button = document.createElement('button');
        button.type = 'button';
        button.textContent = texts.saveAs;
        button.addEventListener('click', () => saveAs(result.target));
        box.append(paragraph(text), button);
        box.hidden = false;
        next = button;
      }
      await showMessage(text, texts.brokenCaption, 3, ['OK']);
    } else if (outcome === 'completed') {
      const link = download(blob, result.target, texts.download);
      box.append(paragraph(result.summary));
      if (result.note)
        box.append(paragraph(result.note));
      if (result.warning)
        box.append(paragraph(result.warning));
      box.append(link);
      box.hidden = false;
      showNote('preview', result.note);
      link.click();
      if (result.warning) {
        await showMessage(result.warning, result.warningCaption, 1, ['OK']);
        next = controls[design.separator];
      }
    } else if (offered) {
      box.append(paragraph(result.wholeLines), paragraph(result.summary));
      box.append(download(blob, result.target, texts.downloadWholeLines));
      box.hidden = false;
    }
    next.focus();
    finished(outcome);
  }

  // The Worker's WebAssembly stopped: a fault of the page or the browser,
  // not of the files, and no later call would be answered. The page says so
  // once, offers nothing of the export and takes no more input.
  let broken = false;
  function breakDown() {
    if (broken || !texts)
      return;
    broken = true;
    const exporting = busy;
    setBusy(true);
    controls[design.cancelButton].disabled = true;
    clearResult();
    resetTarget();
    $('progress').hidden = true;
    showMessage(texts.broken, texts.brokenCaption, 3, ['OK']);
    if (exporting)
      finished('failed');
  }

  async function cancel() {
    if (busy) {
      worker.postMessage({ kind: 'cancel' });
      return;
    }
    // A preview still on its way belongs to the form before the reset.
    clearTimeout(previewTimer);
    ++previewCount;
    const change = ++fileChanges;
    await exchangeState('reset');
    if (change === fileChanges)
      keepOnly([]);
    clearResult();
    clearNotes();
    $('preview').hidden = true;
    summaryFor = null;
    showSummary(null);
    controls[design.firstFocus].focus();
  }

  // ---- Keys, events, start ----------------------------------------------

  // The control an Alt+letter leads to: by the key's letter, or where a
  // Mac's Option key makes another character of it (Option+M types "µ"), by
  // the key pressed. A plain letter keeps its own meaning, so that a German
  // keyboard's Z (the key where others have Y) stays Z.
  function acceleratorOf(event) {
    const key = event.key.toLowerCase();
    if (accelerators.has(key))
      return accelerators.get(key);
    const pressed = /^Key([A-Z])$/.exec(event.code || '');
    if (!pressed || /^[a-z]$/.test(key))
      return undefined;
    return accelerators.get(pressed[1].toLowerCase());
  }

  function wire() {
    controls.Button1.addEventListener('click', () => $('chooser').click());
    controls[design.defaultButton].addEventListener('click', ok);
    controls[design.cancelButton].addEventListener('click', cancel);
    form.addEventListener('submit', (event) => event.preventDefault());
    for (const type of ['input', 'change'])
      form.addEventListener(type, () => {
        sync();
        schedulePreview();
      });
    document.addEventListener('keydown', (event) => {
      if (dialog.open)
        return;
      if (event.key === 'Escape') {
        event.preventDefault();
        cancel();
      } else if (event.key === 'Enter' && !event.altKey && !event.ctrlKey && !event.shiftKey) {
        // A focused button presses itself; everywhere else Enter is OK.
        if (['BUTTON', 'A'].includes(event.target.tagName))
          return;
        event.preventDefault();
        ok();
      } else if (event.altKey && !event.ctrlKey && acceleratorOf(event)) {
        event.preventDefault();
        controls[acceleratorOf(event)].focus();
      }
    });
    for (const type of ['dragenter', 'dragover'])
      document.addEventListener(type, (event) => {
        event.preventDefault();
        form.classList.add('dragging');
      });
    document.addEventListener('dragleave', () => form.classList.remove('dragging'));
    document.addEventListener('drop', async (event) => {
      event.preventDefault();
      form.classList.remove('dragging');
      if (busy)
        return;
      const { files, unread } = await droppedFiles(dropped(event.dataTransfer));
      // OK may have been pressed while the folder was read.
      if (!busy)
        choose(files, unread);
    });
  }

  call('start').then((start) => {
    design = start.design;
    texts = start.texts;
    document.title = design.caption;
    $('caption').textContent = design.caption;
    $('description').textContent = design.description + ' ' + texts.dropHint;
    $('privacy').textContent = texts.privacy;
    $('progress-text').textContent = texts.progress;
    $('preview-caption').textContent = texts.preview;
    $('preview-empty').textContent = texts.previewEmpty;
    $('summary-caption').textContent = texts.summary;
    $('preview-more').textContent = texts.moreColumns;
    window.addEventListener('resize', markMoreColumns);
    buildForm();
    show(start.state);
    wire();
    page.setAttribute('aria-busy', 'false');
    page.dataset.exports = '0';
    controls[design.firstFocus].focus();
  });
})();
