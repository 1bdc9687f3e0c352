#!/usr/bin/env python3
"""The report's page as an operator uses it, in Debian's headless chromium driven through its
DevTools pipe: a click on each column's header sorts the table of loans ascending, a second
click descending, ties in loan order both ways; the legend of a compared report is one line
high, at a desk's width and a phone's, and its charts' labels readable at both; the loans whose
amounts changed are those of RESULTS, the largest difference first; printed, the page leaves the
table of every loan out unless asked; a filter by employee in the URL's fragment filters every
list of the loans that need a look; the page raises no script error.

    page_clicks_test.py CUOPR_HOST
"""
import base64
import decimal
import os
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from page_driver import Page  # noqa: E402

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAILED:", message)


def run(args):
    done = subprocess.run(args, capture_output=True)
    if done.returncode != 0:
        sys.exit("%s exited %d: %s" % (args[:2], done.returncode, done.stderr.decode(errors="replace")))


COLUMN = """(function (c) {
  var rows = document.getElementById('loans').tBodies[0].rows, out = [];
  for (var i = 0; i < rows.length; i++) {
    var x = rows[i].cells[c];
    out.push([+rows[i].getAttribute('data-order'), x.textContent, x.getAttribute('data-value')]);
  }
  return out;
})(%d)"""


def sort_key(numeric):
    def key(row):
        order, text, value = row
        return (float(value) if value else float("-inf")) if numeric else text
    return key


def check_sorting(page):
    heads = page.evaluate("Array.prototype.map.call(document.getElementById('loans').tHead.rows[0].cells,"
                          " function (h) { return [h.textContent, h.classList.contains('num')]; })")
    check(len(heads) == 4, "the table has the columns %s" % heads)
    for c, (name, numeric) in enumerate(heads):
        before = page.evaluate(COLUMN % c)
        key = sort_key(numeric)
        for direction in ("ascending", "descending"):
            page.evaluate("document.getElementById('loans').tHead.rows[0].cells[%d].querySelector('button').click()" % c)
            got = page.evaluate(COLUMN % c)
            # Python's sort is stable: sorting by loan order first leaves ties in loan order.
            by_order = sorted(before, key=lambda r: r[0])
            expected = sorted(by_order, key=key, reverse=False)
            if direction == "descending":
                groups = {}
                for r in by_order:
                    groups.setdefault(key(r), []).append(r)
                expected = [r for k in sorted(groups, reverse=True) for r in groups[k]]
            check(got == expected, "%s %s: the order is not the one asked for (first rows %s, expected %s)" % (
                name, direction, got[:5], expected[:5]))
        check(len({key(r) for r in before}) < len(before), "%s: no ties to show the loan order" % name)


def check_legend(page, width):
    height, line = page.evaluate("(function () { var l = document.querySelector('p.legend');"
                                 " return [l.getBoundingClientRect().height, parseFloat(getComputedStyle(l).lineHeight)];"
                                 " })()")
    check(0 < height <= line * 1.5, "at %d px the legend is %.1f px high, a line %.1f px" % (width, height, line))


def check_list_filter(page):
    lists = "document.querySelectorAll('#stand-out table.list tbody tr')"
    employee = page.evaluate(lists + "[0].getAttribute('data-employee')")
    page.evaluate("new Promise(function (r) { addEventListener('hashchange', function () { setTimeout(r, 0); });"
                  " location.hash = 'employee=' + encodeURIComponent(%r); })" % employee)
    rows = page.evaluate("Array.prototype.map.call(" + lists +
                         ", function (t) { return [t.getAttribute('data-employee'), t.hidden]; })")
    shown = [e for e, hidden in rows if not hidden]
    check(shown and all(e == employee for e in shown), "the lists filtered by %s show %s" % (employee, shown))
    check(all(hidden for e, hidden in rows if e != employee), "the lists filtered by %s show other employees" % employee)
    check(any(hidden for e, hidden in rows), "no row of a list was hidden by the filter")


def check_print(page):
    """Printed, the page gives the summary, the charts and the lists; the table of every loan
    and the explanations only when their box is ticked."""
    page.call("Emulation.setEmulatedMedia", {"media": "print"})
    shown = "(function (id) { return getComputedStyle(document.getElementById(id)).display; })(%r)"
    check(page.evaluate(shown % "every-loan") == "none" and page.evaluate(shown % "explanations") == "none",
          "printing shows the table of every loan without being asked")
    check(page.evaluate(shown % "summary") != "none" and page.evaluate(shown % "stand-out") != "none",
          "printing leaves out the summary or the lists")
    few = page.call("Page.printToPDF", {"paperWidth": 8.27, "paperHeight": 11.69})["data"]
    page.evaluate("document.getElementById('print-every-loan').click()")
    check(page.evaluate(shown % "every-loan") != "none", "the ticked box does not print the table")
    every = page.call("Page.printToPDF", {"paperWidth": 8.27, "paperHeight": 11.69})["data"]
    pages = [len(re.findall(rb"/Type\s*/Page[^s]", base64.b64decode(pdf))) for pdf in (few, every)]
    print("printed on A4: %d pages, %d with the table of every loan" % tuple(pages))
    check(pages[0] < pages[1], "the printed pages %s" % pages)
    page.evaluate("document.getElementById('print-every-loan').click()")
    page.call("Emulation.setEmulatedMedia", {"media": ""})


def check_chart_labels(page, width):
    size = page.evaluate("Math.min.apply(null, Array.prototype.map.call(document.querySelectorAll('svg.chart text'),"
                         " function (t) { return t.getBoundingClientRect().height; }))")
    print("at %d px the smallest chart label is %.1f px high" % (width, size))
    check(size >= 8, "at %d px a chart label is %.1f px high" % (width, size))


def payables(db, period):
    con = sqlite3.connect(db)
    out = {(e, l): p for e, l, p in con.execute("SELECT EMPLEADO, N_PRESTAMO, SUM(Payable) FROM RESULTS"
                                                " WHERE PERIODO = ? GROUP BY EMPLEADO, N_PRESTAMO", (period,))}
    con.close()
    return out


def check_compared_loans(page, db):
    """The loans beside the other period: each changed amount and its difference as RESULTS has
    them, the largest difference first."""
    before, now = payables(db, "2024-01"), payables(db, "2024-02")
    rows = page.evaluate("Array.prototype.map.call(document.getElementById('changed-loans')"
                         ".nextElementSibling.querySelector('table').tBodies[0].rows, function (r) { return [r.getAttribute('data-employee'),"
                         " r.getAttribute('data-loan'), r.cells[2].getAttribute('data-value'),"
                         " r.cells[3].getAttribute('data-value'), r.cells[4].getAttribute('data-value')]; })")
    cents = lambda t: int(decimal.Decimal(t) * 100)
    got = [(e, l, cents(b), cents(n), cents(d)) for e, l, b, n, d in rows]
    changed = [(e, l, before[(e, l)], now[(e, l)], now[(e, l)] - before[(e, l)]) for (e, l) in sorted(now)
               if (e, l) in before and before[(e, l)] != now[(e, l)]]
    expected = sorted(changed, key=lambda c: -abs(c[4]))[:100]
    check(len(got) > 0 and got == expected, "the changed loans %s, RESULTS %s" % (got[:3], expected[:3]))
    for id, loans, other in (("new-loans", now, before), ("ended-loans", before, now)):
        rows = page.evaluate("Array.prototype.map.call(document.getElementById('%s').nextElementSibling"
                             ".querySelector('table').tBodies[0].rows, function (r) { return [r.getAttribute("
                             "'data-employee'), r.getAttribute('data-loan'), r.cells[2].getAttribute('data-value')]; })"
                             % id)
        got = [(e, l, cents(p)) for e, l, p in rows]
        expected = sorted([(e, l, p) for (e, l), p in sorted(loans.items()) if (e, l) not in other],
                          key=lambda c: -abs(c[2]))
        check(len(got) == 1 and got == expected, "%s: %s, RESULTS %s" % (id, got, expected))


def main():
    host = sys.argv[1]
    work = tempfile.mkdtemp(prefix="cuopr-clicks-")
    try:
        db = os.path.join(work, "payroll.db")
        run([host, "demo", "--db", db, "--employees", "300"])
        run([host, "liquidate", "--db", db, "--period", "2024-01", "--commit"])
        run(["sqlite3", db, "INSERT INTO CPR VALUES ('2024-02', 'MEN', '2024-02-01', '2024-02-29');"
             " UPDATE MSP SET Cuota = Cuota * 2 WHERE rowid % 3 = 0;"
             # A loan that ended and a new one.
             " DELETE FROM MSP WHERE rowid = 1;"
             " INSERT INTO MSP SELECT EMPLEADO, N_PRESTAMO || '-NEW', CMP, F_Prestamo, Valor, Valor_P, Clase, I, Per_I,"
             " F_Ult_Int, Cuota, Porc_Cargo, Base_Dias FROM MSP WHERE rowid = 2;"
             " INSERT INTO BALANCES SELECT b.EMPLEADO, b.N_PRESTAMO || '-NEW', b.CONCEPTO, b.Saldo FROM BALANCES b"
             " JOIN MSP m ON m.EMPLEADO = b.EMPLEADO AND m.N_PRESTAMO = b.N_PRESTAMO WHERE m.rowid = 2"])
        run([host, "liquidate", "--db", db, "--period", "2024-02", "--commit"])
        report = os.path.join(work, "report.html")
        run([host, "report", "--db", db, "--period", "2024-02", "--compare", "2024-01", "--out", report])

        for width in (1280, 400):
            page = Page("file://" + report, tempfile.mkdtemp(prefix="profile-", dir=work), size=(width, 1600))
            try:
                check_legend(page, width)
                check_chart_labels(page, width)
                if width == 1280:
                    check_sorting(page)
                    check_compared_loans(page, db)
                    check_print(page)
                    check_list_filter(page)
                check(not page.exceptions, "the page raised %s" % page.exceptions)
            finally:
                page.close()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("%d passed, %d failed" % (1 if not failures else 0, 1 if failures else 0))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
