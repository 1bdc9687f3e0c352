// The style sheet of every report page, inline: readable on a phone (one column, tables that
// scroll sideways), printable (no controls, every row shown), no outside font or image.
#pragma once

namespace cuopr::refhost {

// Lays out the main page and the companion pages by the class names and ids in their markup, so a
// rename there has to be made here too. The text is put unchanged into the style element and
// hashed for the page's policy, so it must not contain the closing tag of that element. In print,
// the table of every loan and the explanations are hidden only while an unticked print-every-loan
// box is on the page. A companion page has the same section ids but no such box, so its table and
// explanations are printed.
inline constexpr const char* kPageStyle = R"CSS(
:root { color-scheme: light; --ink: #1d2330; --muted: #5b6474; --line: #d8dde6; --now: #2f6db5;
  --before: #aab3c2; --warn: #9a5b00; --bad: #a3262a; }
* { box-sizing: border-box; }
body { margin: 0 auto; max-width: 1100px; padding: 12px 16px 40px; color: var(--ink); background: #fff;
  font: 15px/1.45 "DejaVu Sans", "Liberation Sans", Arial, sans-serif; }
h1 { font-size: 1.5em; margin: .4em 0 .2em; }
h2 { font-size: 1.2em; margin: 1.6em 0 .5em; padding-bottom: .2em; border-bottom: 1px solid var(--line); }
h3 { font-size: 1em; margin: 1.2em 0 .3em; }
p, dl { margin: .4em 0; }
a { color: var(--now); }
.muted, .note { color: var(--muted); }
.warning { color: var(--warn); }
.bad { color: var(--bad); }
dl.facts { display: grid; grid-template-columns: max-content 1fr; gap: .15em 1em; }
dl.facts dt { color: var(--muted); }
dl.facts dd { margin: 0; overflow-wrap: anywhere; }
.scroll { overflow-x: auto; -webkit-overflow-scrolling: touch; }
table { border-collapse: collapse; width: 100%; font-variant-numeric: tabular-nums; }
th, td { padding: .25em .6em; border-bottom: 1px solid var(--line); text-align: left; vertical-align: top; }
th { background: #f3f5f8; font-weight: 600; white-space: nowrap; }
th button { font: inherit; border: 0; background: none; padding: 0; cursor: pointer; color: inherit; }
th button::after { content: " \2195"; color: var(--muted); }
td.num, th.num { text-align: right; white-space: nowrap; }
.code { font-family: "DejaVu Sans Mono", "Liberation Mono", monospace; overflow-wrap: anywhere; }
td.none { color: var(--muted); font-style: italic; }
.controls { display: flex; flex-wrap: wrap; gap: .5em 1em; align-items: center; margin: .5em 0; }
.controls input { font: inherit; padding: .3em .5em; min-width: 16em; max-width: 100%; }
svg.chart { width: 100%; height: auto; max-width: 720px; display: block; }
svg .now { fill: var(--now); }
svg .before { fill: var(--before); }
svg text { font: 12px "DejaVu Sans", sans-serif; fill: var(--ink); }
svg .label { text-anchor: end; font-family: "DejaVu Sans Mono", monospace; }
svg .count, svg .edge { font-size: 10px; }
svg .count { text-anchor: middle; }
svg .axis { stroke: var(--muted); }
span.swatch { display: inline-block; width: .9em; height: .9em; margin: 0 .3em 0 .8em; vertical-align: -.1em; }
.swatch.now { background: var(--now); }
.swatch.before { background: var(--before); }
details.why { border-bottom: 1px solid var(--line); padding: .2em 0; }
details.why summary { cursor: pointer; }
details.why ol { margin: .3em 0 .6em; padding-left: 1.6em; }
footer { margin-top: 2em; color: var(--muted); font-size: .85em; }
/* On a phone a chart keeps a width at which its labels read (some 10 px), and scrolls sideways. */
@media (max-width: 600px) { body { font-size: 14px; padding: 8px; } th, td { padding: .2em .35em; }
  .chart-box { overflow-x: auto; } svg.chart { min-width: 620px; } }
.print-choice { color: var(--muted); font-size: .9em; }
@media print {
  .controls, th button::after { display: none; }
  body { max-width: none; padding: 0; font-size: 11pt; }
  a { color: inherit; text-decoration: none; }
  h2 { break-after: avoid; }
  tr { break-inside: avoid; }
  /* The summary, the charts and the lists; the table of every loan and the explanations only
     when the box above them is ticked. */
  .print-choice, a.why { display: none; }
  body:has(#print-every-loan:not(:checked)) #every-loan, body:has(#print-every-loan:not(:checked)) #explanations {
    display: none; }
  svg.chart { max-width: 16cm; break-inside: avoid; }
}
)CSS";

}  // namespace cuopr::refhost
