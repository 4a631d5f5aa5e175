<!DOCTYPE html>
<html lang="en">
<head>
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Statistics over documents – Velmora</title>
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
<h1>Statistics over documents</h1>
<p class="summary">Documents: <b>{@documents}</b> · codes counted: <b>{@codes}</b> · segments: <b>{@segments}</b></p>
<h2>Documents</h2>
<table>
<thead><tr><th class="num">No.</th><th>Document</th><th>Folder</th><th class="num">Segments</th></tr></thead>
<tbody>
{@doclist}
</tbody>
</table>
<h2>Codes</h2>
<table>
<thead><tr><th class="num">No.</th><th>Code</th><th>Tags</th><th class="num">Segments</th>{@total}<th class="num">Documents</th><th class="num">Distinct</th></tr></thead>
<tbody>
{@totals}
</tbody>
</table>
<h2>Segments by document</h2>
<p class="note">Columns: the documents by their numbers above.</p>
<div class="wide"><table>
<thead><tr><th class="num">No.</th><th>Code</th>{@dochead}<th class="num">Total</th></tr></thead>
<tbody>
{@bydoc}
</tbody>
</table></div>
<h2>Co-occurrence</h2>
<p class="note">How many segments of the row's code overlap, contain or lie inside a segment of the column's code, over all documents. Columns: the codes by their numbers.</p>
<div class="wide"><table>
<thead><tr><th class="num">No.</th><th>Code</th>{@coochead}</tr></thead>
<tbody>
{@cooc}
</tbody>
</table></div>
{@attributes}{@speakerattributes}<h2>Charts</h2>
<p class="note">Each chart is also beside this report as an SVG file of its own; a cell of the documents' chart opens that document's segments of the code.</p>
{@charts}
<h2>Distinct segments</h2>
<table>
<thead><tr><th>Code</th><th>Segment</th><th class="num">Count</th><th class="num">Documents</th></tr></thead>
<tbody>
{@segrows}
</tbody>
</table>
<footer>{@copy} · {@author}</footer>
</body>
</html>
