// The script of every report page, inline and small; the page reads fully without it. It
// filters the table of loans, the lists and the explanations by employee or loan (from the URL's fragment, applied on
// load and when it changes, or typed into the box, which writes the fragment), sorts the table by a column, opens the
// explanation that a link asks for, and on a page whose loans are on companion pages takes a filter by employee to the
// page that holds the employee. It reads database texts only from attributes and text nodes, and writes them only as
// text.
#pragma once

namespace cuopr::refhost {

inline constexpr const char* kPageScript = R"JS(
(function () {
  'use strict';
  var table = document.getElementById('loans');
  var find = document.getElementById('find');
  var shown = document.getElementById('shown');
  var pages = document.getElementById('pages');

  function amount(cell) {
    var v = cell.getAttribute('data-value');
    return v ? parseFloat(v) : -Infinity;
  }

  function grouped(n) { return String(n).replace(/\B(?=(\d{3})+(?!\d))/g, ','); }

  function fragment() {
    var out = {};
    location.hash.slice(1).split('&').forEach(function (part) {
      var eq = part.indexOf('=');
      if (eq <= 0) return;
      try { out[part.slice(0, eq)] = decodeURIComponent(part.slice(eq + 1)); } catch (e) { /* not a filter */ }
    });
    return out;
  }

  function keeps(element, f, text) {
    var e = element.getAttribute('data-employee'), l = element.getAttribute('data-loan');
    if (f.employee !== undefined && e !== f.employee) return false;
    if (f.loan !== undefined && l !== f.loan) return false;
    return !text || e.toLowerCase().indexOf(text) >= 0 || l.toLowerCase().indexOf(text) >= 0;
  }

  function filter() {
    var f = fragment();
    var text = (f.find || '').toLowerCase();
    if (find && document.activeElement !== find) find.value = f.find || f.employee || f.loan || '';
    var rows = table.tBodies[0].rows, n = 0, i;
    for (i = 0; i < rows.length; i++) {
      rows[i].hidden = !keeps(rows[i], f, text);
      if (!rows[i].hidden) n++;
    }
    var why = document.querySelectorAll('details.why, table.list tbody tr');
    for (i = 0; i < why.length; i++) why[i].hidden = !keeps(why[i], f, text);
    if (shown) shown.textContent = grouped(n) + ' of ' + grouped(rows.length) + ' rows shown';
  }

  // On a page without the table: the companion page whose employees hold the one asked for.
  function toPage() {
    var f = fragment();
    if (f.employee === undefined) return;
    var rows = pages.tBodies[0].rows;
    for (var i = 0; i < rows.length; i++) {
      if (f.employee <= rows[i].getAttribute('data-last')) {
        location.href = rows[i].querySelector('a').getAttribute('href') + location.hash;
        return;
      }
    }
  }

  function open() {
    var id = location.hash.slice(1);
    if (!/^x-[0-9]+$/.test(id)) return false;
    var d = document.getElementById(id);
    if (d) { d.hidden = false; d.open = true; d.scrollIntoView(); }
    return true;
  }

  function apply() {
    if (open()) return;
    if (table) filter(); else if (pages) toPage();
  }

  if (find) {
    find.addEventListener('input', function () {
      history.replaceState(null, '', find.value ? '#find=' + encodeURIComponent(find.value) : location.pathname);
      filter();
    });
  }

  if (table) {
    var heads = table.tHead.rows[0].cells;
    for (var c = 0; c < heads.length; c++) {
      var button = heads[c].querySelector('button');
      if (!button) continue;
      button.addEventListener('click', (function (column, numeric) {
        var up = true;
        return function () {
          var body = table.tBodies[0];
          var rows = Array.prototype.slice.call(body.rows);
          rows.sort(function (a, b) {
            var x = a.cells[column], y = b.cells[column];
            var p = numeric ? amount(x) : x.textContent, q = numeric ? amount(y) : y.textContent;
            var d = p < q ? -1 : p > q ? 1 : 0;
            // Ties stay in loan order both ways.
            return (up ? d : -d) || a.getAttribute('data-order') - b.getAttribute('data-order');
          });
          up = !up;
          rows.forEach(function (r) { body.appendChild(r); });
        };
      })(c, heads[c].classList.contains('num')));
    }
  }

  window.addEventListener('hashchange', apply);
  apply();
  // A page opened with a filter shows the rows it asked for.
  var asked = fragment();
  if (table && (asked.employee !== undefined || asked.loan !== undefined || asked.find)) table.scrollIntoView();
})();
)JS";

}  // namespace cuopr::refhost
