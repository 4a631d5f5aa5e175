<!DOCTYPE html>
<html lang="en">
<head>
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Coder agreement – Velmora</title>
<style>
body {
  margin: 2.5em auto; padding: 0 1.5em; max-width: 64em;
  font: 15px/1.5 "Segoe UI", "Noto Sans", "Noto Sans CJK SC", "PingFang SC", "Microsoft YaHei", Helvetica, Arial, sans-serif;
  color: #222; background: #fff;
}
h1 { margin: 0 0 .2em; font-size: 1.6em; font-weight: 600; }
.summary { margin: 0 0 1.5em; color: #555; }
.summary b { color: #222; }
table { width: 100%; border-collapse: collapse; }
th {
  padding: .45em .6em; border-bottom: 2px solid #444;
  text-align: left; font-size: .85em; font-weight: 600; text-transform: uppercase; letter-spacing: .03em; color: #444;
}
td { padding: .45em .6em; border-bottom: 1px solid #e2e2e2; vertical-align: top; }
tr.o td { background: #f6f7f9; }
th.num, td.no, td.co, td.f { text-align: right; white-space: nowrap; font-variant-numeric: tabular-nums; }
td.no { color: #888; }
td.n { font-weight: 600; }
td.t { white-space: nowrap; font-family: Consolas, "DejaVu Sans Mono", Menlo, monospace; font-size: .88em; }
td.t font { font-weight: 700; }
td.c { font-size: .95em; }
figure.chart { margin: 1.5em 0 0; overflow-x: auto; }
figure.chart svg { max-width: 100%; height: auto; }
figure.chart figcaption { font-size: .85em; color: #666; }
footer { margin-top: 2em; padding-top: .6em; border-top: 1px solid #e2e2e2; font-size: .85em; color: #777; }
@media print {
  body { margin: 0; max-width: none; font-size: 10.5pt; }
  thead { display: table-header-group; }
  tr, figure.chart { page-break-inside: avoid; }
  * { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
}
h2 { margin: 2em 0 .5em; font-size: 1.2em; font-weight: 600; }
.note { margin: -.3em 0 .8em; font-size: .9em; color: #666; }
.wide { overflow-x: auto; }
td.d { font-weight: 600; }
td.p { color: #777; font-size: .9em; }
td.f.z { color: #bbb; }
td.f.s { font-weight: 600; }
td.self { color: #bbb; text-align: center; }
td.c { white-space: pre-line; }
td.v { text-align: center; font-weight: 600; }
td.v1 { color: #1f5fa8; }
td.v2 { color: #a8541f; }
th.num[title] { cursor: help; }
.u { color: #999; }
.big { font-size: 1.3em; font-weight: 600; color: #222; }
</style>
</head>
<body>
<h1>Coder agreement</h1>
<p class="summary"><b>{@versioncount}</b> versions of one transcript, <b>{@units}</b> characters of text; <b>{@used}</b> of {@codes} codes used by some version.</p>
<table>
<thead><tr><th class="num">Version</th><th>Document</th><th>Folder</th></tr></thead>
<tbody>
{@versions}
</tbody>
</table>
<p class="summary">Over all versions and the codes any of them uses: Krippendorff's alpha <span class="big">{@alpha}</span> ·
over coded text only <span class="big">{@alphacoded}</span> · segments matched <span class="big">{@segments}</span> %</p>
<h2>Every pair of versions</h2>
<p class="note">Units: the characters of the text without tags, each coded or not by each version; coded text: the characters that either version codes with the code. A segment is matched when another version has a segment of the same code overlapping it by at least {@threshold} % of the longer of the two.</p>
<div class="wide"><table>
<thead><tr><th class="num">Version</th><th class="num">Version</th><th class="num">Agreement %</th><th class="num">Kappa</th><th class="num">Agreement % (coded text)</th><th class="num">Kappa (coded text)</th><th class="num">Alpha</th><th class="num">Alpha (coded text)</th><th class="num">Segments matched %</th></tr></thead>
<tbody>
{@pairs}
</tbody>
</table></div>
<h2>All versions, per code</h2>
<table>
<thead><tr><th class="num">No.</th><th>Code</th><th>Tags</th><th class="num">Coded by any</th><th class="num">Alpha</th><th class="num">Alpha (coded text)</th><th class="num">Segments</th><th class="num">Matched</th><th class="num">Matched %</th></tr></thead>
<tbody>
{@codetable}
</tbody>
</table>
{@charts}
{@pertables}
<h2>Where the versions differ ({@diffcount})</h2>
<p class="note">Each stretch of text that some versions code with a code and others do not; line and column in the text without tags.</p>
<table>
<thead><tr><th class="num">Line</th><th class="num">Column</th><th>Code</th><th>Coded in</th><th class="num">Characters</th><th>Text</th></tr></thead>
<tbody>
{@differences}
</tbody>
</table>
<footer>{@copy} · {@author}</footer>
</body>
</html>
