<!DOCTYPE html>
<html lang="en">
<head>
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Coding statistics – Velmora</title>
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
th.num, td.no, td.co, td.f, td.tt { text-align: right; white-space: nowrap; font-variant-numeric: tabular-nums; }
td.no { color: #888; }
td.n { font-weight: 600; }
td.t { white-space: nowrap; font-family: Consolas, "DejaVu Sans Mono", Menlo, monospace; font-size: .88em; }
td.t font { font-weight: 700; }
td.f { width: 7em; }
td.f .bar { display: block; height: .4em; margin-top: .3em; border-radius: 2px; background: #4a7fc1; }
td.c { font-size: .95em; }
h2 { margin: 1.8em 0 .4em; font-size: 1.2em; font-weight: 600; }
figure.chart { margin: 2em 0 0; overflow-x: auto; }
figure.chart svg { max-width: 100%; height: auto; }
figure.chart figcaption { font-size: .85em; color: #666; }
footer { margin-top: 2em; padding-top: .6em; border-top: 1px solid #e2e2e2; font-size: .85em; color: #777; }
@media print {
  body { margin: 0; max-width: none; font-size: 10.5pt; }
  thead { display: table-header-group; }
  tr, figure.chart { page-break-inside: avoid; }
  * { -webkit-print-color-adjust: exact; print-color-adjust: exact; }
}
</style>
</head>
<body>
<h1>Coding statistics</h1>
<p class="summary">Codes counted: <b>{@item}</b> · codes with segments: <b>{@hit}</b></p>
<table>
<thead>
<tr><th class="num">No.</th><th>Code</th><th>Tags</th><th class="num">Distinct</th><th class="num">Segments</th>{@total}<th>Segments and frequencies</th></tr>
</thead>
<tbody>
{@table}
</tbody>
</table>
{@speakers}
{@charts}
<footer>{@copy} · {@author}</footer>
<script>
// Each code's segment count as a bar, scaled to the largest count.
(function () {
  var cells = document.querySelectorAll("td.f"), counts = [], max = 0, i;
  for (i = 0; i < cells.length; i++) {
    counts[i] = parseInt(cells[i].textContent, 10) || 0;
    if (counts[i] > max) max = counts[i];
  }
  if (max === 0) return;
  for (i = 0; i < cells.length; i++) {
    var bar = document.createElement("span");
    bar.className = "bar";
    bar.style.width = (100 * counts[i] / max) + "%";
    cells[i].appendChild(bar);
  }
})();
</script>
</body>
</html>
