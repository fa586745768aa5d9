#!/usr/bin/env python3
"""Writes the German download page DIST/index.html for the release's files:
which file is for which computer, each file's size and SHA-256, three steps
for each, and how to check a download. One static file with its style
inside, no script and no outside resource, to be copied as it is onto a
club's web space beside the files.

    download-page.py DIST VERSION SOURCE_DATE_EPOCH ZIP PAGE DEB_WINDOW DEB_CLI
"""
import hashlib
import html
import pathlib
import sys
import time

dist = pathlib.Path(sys.argv[1])
version, epoch = sys.argv[2], int(sys.argv[3])
zip_name, page_name, deb_window, deb_cli = sys.argv[4:8]

MONTHS = ["Januar", "Februar", "März", "April", "Mai", "Juni", "Juli", "August",
          "September", "Oktober", "November", "Dezember"]
day = time.gmtime(epoch)
date = f"{day.tm_mday}. {MONTHS[day.tm_mon - 1]} {day.tm_year}"


def size(name):
    n = (dist / name).stat().st_size
    grouped = f"{n:,}".replace(",", ".")
    if n >= 1024 * 1024:
        shown = f"{n / (1024 * 1024):.1f} MB".replace(".", ",")
    else:
        shown = f"{max(1, round(n / 1024))} KB"
    return f"{shown} ({grouped} Bytes)"


def sha256(name):
    return hashlib.sha256((dist / name).read_bytes()).hexdigest()


def e(text):
    return html.escape(text, quote=True)


def download(name, what):
    return f"""<div class="file">
  <p><a href="{e(name)}" download>{e(name)}</a> &ndash; {e(what)}</p>
  <p class="facts">Größe: <span class="size">{e(size(name))}</span><br>
  SHA-256: <code class="sha256">{sha256(name)}</code></p>
</div>"""


def steps(*items):
    return "<ol>\n" + "\n".join(f"  <li>{item}</li>" for item in items) + "\n</ol>"


steps_0 = steps(
    "Die Zip-Datei herunterladen, mit der rechten Maustaste anklicken, "
    "&bdquo;Alle extrahieren ...&ldquo; wählen und einen Ordner angeben, etwa <code>Dokumente</code>.",
    f"Im entpackten Ordner <code>mitgliederexport-{e(version)}</code> die Datei "
    "<code>mitgliederexport.exe</code> doppelklicken. Warnt Windows (SmartScreen) vor einem "
    "unbekannten Herausgeber: &bdquo;Weitere Informationen&ldquo;, dann &bdquo;Trotzdem "
    "ausführen&ldquo;. Das Programm ist nicht signiert; ob es das echte ist, zeigt die "
    "<a href=\"#pruefen\">Prüfsumme</a>.",
    "Mit <code>&bull;&bull;&bull;</code> die Mitgliederdatei wählen, als Ziel-Datei etwa "
    "<code>Mitglieder.xlsx</code> eintippen und OK drücken. Die Arbeitsmappe liegt dann neben "
    "der Mitgliederdatei und öffnet sich per Doppelklick in Excel.",
)
steps_1 = steps(
    "Die Datei herunterladen (sie darf auch auf einem USB-Stick liegen oder so, wie sie ist, "
    "auf der Webseite des Vereins).",
    "Die Datei doppelklicken; sie öffnet sich im Browser. Nichts wird hochgeladen: die "
    "Mitgliederdaten bleiben auf dem Computer.",
    "Mit <code>&bull;&bull;&bull;</code> die Mitgliederdatei wählen, bei einer <code>.MGB</code> "
    "zusammen mit der <code>.BTR</code>-Datei, &bdquo;Als Excel-Arbeitsmappe (.xlsx)&ldquo; "
    "ankreuzen und OK drücken. Die Datei landet im Download-Ordner des Browsers.",
)
steps_2 = steps(
    "Beide Pakete in einen Ordner herunterladen.",
    "In diesem Ordner ein Terminal öffnen und installieren:"
    f"<pre>sudo apt install ./{e(deb_window)} ./{e(deb_cli)}</pre>"
    "Entfernen geht später mit <code>sudo apt purge mitgliederexport mitgliederexport-cli</code>.",
    "&bdquo;Mitgliederexport&ldquo; im Menü unter Büro starten, oder im Dateimanager die "
    "Mitgliederdatei mit der rechten Maustaste anklicken und &bdquo;Öffnen mit "
    "Mitgliederexport&ldquo; wählen.",
)

page = f"""<!DOCTYPE html>
<html lang="de">
<head>
<meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline'">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta name="color-scheme" content="light dark">
<title>Mitgliederexport {e(version)} herunterladen</title>
<style>
body {{ font-family: system-ui, sans-serif; line-height: 1.45; max-width: 48rem; margin: 0 auto; padding: 1rem; }}
h1 {{ font-size: 1.6rem; }}
h2 {{ font-size: 1.25rem; margin-top: 2rem; border-bottom: 1px solid #8884; }}
table {{ border-collapse: collapse; width: 100%; }}
th, td {{ text-align: left; vertical-align: top; padding: .3rem .5rem; border-bottom: 1px solid #8884; }}
.file {{ border: 1px solid #8886; border-radius: .4rem; padding: .2rem .8rem; margin: .6rem 0; }}
.file a {{ font-weight: bold; }}
code {{ font-family: ui-monospace, monospace; overflow-wrap: anywhere; }}
pre {{ background: #8882; padding: .5rem; overflow-x: auto; }}
footer {{ margin-top: 2rem; color: GrayText; font-size: .9rem; }}
</style>
</head>
<body>
<h1>Mitgliederexport {e(version)} herunterladen</h1>
<p>Mitgliederexport schreibt die Mitgliederdatei von Tolmarix (<code>MITGLIED.MGL</code> oder
<code>MITGLIED.MGB</code> mit ihren Beitragssätzen aus <code>MITGLIED.BTR</code>) als
Excel-Arbeitsmappe oder als Textdatei: eine Zeile je Mitglied, für die Tabellenkalkulation,
einen Serienbrief oder die Bank. Die Mitgliederdatei wird nur gelesen, nie verändert.</p>

<h2 id="welche">Welche Datei für welchen Computer?</h2>
<table>
<tr><th>Computer</th><th>Datei</th></tr>
<tr><td>Windows (64 Bit, ab Windows 7)</td><td><a href="#windows">{e(zip_name)}</a></td></tr>
<tr><td>Mac, Chromebook, Vereins-PC, jeder Computer mit einem aktuellen Browser, ohne Installation</td><td><a href="#browser">{e(page_name)}</a></td></tr>
<tr><td>Linux (Debian 12 und verwandte, 64 Bit)</td><td><a href="#linux">{e(deb_window)}</a> und <a href="#linux">{e(deb_cli)}</a></td></tr>
</table>

<h2 id="windows">Windows</h2>
{download(zip_name, "beide Programme, zwei Beispieldateien und die Anleitung LIESMICH.txt")}
{steps_0}

<h2 id="browser">Im Browser (Mac, Chromebook, Vereins-PC)</h2>
{download(page_name, "eine einzige Datei, läuft in Chrome, Edge, Firefox und Safari, auch ohne Internet")}
{steps_1}

<h2 id="linux">Linux</h2>
{download(deb_window, "das Fenster")}
{download(deb_cli, "das Kommandozeilenwerkzeug, für Skripte und Server, ohne Qt")}
{steps_2}

<h2 id="pruefen">Prüfen, ob die Datei echt ist</h2>
<p>Jede Datei hat eine Prüfsumme (SHA-256), oben bei der Datei und in
<a href="SHA256SUMS">SHA256SUMS</a>. Stimmt die Prüfsumme der heruntergeladenen Datei
Zeichen für Zeichen damit überein, ist es genau diese Datei. Dieselben Quellen ergeben beim
Bauen mit <code>make release</code> immer dieselben Dateien; wer selbst baut oder die Seite
von einer zweiten Stelle kennt, kann also vergleichen.</p>
<ul>
<li>Windows: im Download-Ordner in die Adressleiste des Explorers <code>cmd</code> tippen, Enter,
dann <pre>certutil -hashfile {e(zip_name)} SHA256</pre></li>
<li>Mac: im Programm Terminal in den Download-Ordner wechseln (<code>cd ~/Downloads</code>), dann
<pre>shasum -a 256 {e(page_name)}</pre></li>
<li>Linux: im Ordner mit den Dateien und <code>SHA256SUMS</code>
<pre>sha256sum -c --ignore-missing SHA256SUMS</pre>
oder für eine Datei <code>sha256sum {e(deb_window)}</code>.</li>
</ul>

<footer>Mitgliederexport {e(version)}, Stand {e(date)}</footer>
</body>
</html>
"""
(dist / "index.html").write_text(page, encoding="utf-8")
