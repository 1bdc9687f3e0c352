#!/usr/bin/env python3
"""The period report in a real browser: Debian's chromium, headless, opens the report of a
committed demo payroll (and the report of the liquidation run itself) with a filter by one
employee in the URL's fragment, and the rendered DOM (--dump-dom) must show the totals of the
CSV, exactly that employee's rows, and hostile codes as text; the page must break no rule of
its own Content-Security-Policy and raise no script error. Screenshots (PNG) of the two pages
and of the report of one employee's run are kept in the artifact folder.

    browser_test.py CUOPR_HOST ARTIFACT_FOLDER
"""
import csv
import decimal
import html.parser
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile

HOSTILE_LOAN = "</script><img src=x onerror=alert(1)>"
HOSTILE_EMPLOYEE = 'E9"><svg onload=1>'
LATIN1_EMPLOYEE = b"E\xc9\xff"  # bytes of another code page: no UTF-8
EMPLOYEE = "E00009"

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAILED:", message)


def run(args):
    done = subprocess.run(args, capture_output=True)
    if done.returncode != 0:
        sys.exit("%s exited %d: %s" % (args[:2], done.returncode, done.stderr.decode(errors="replace")))
    return done


def chromium(extra, url, profile, size="1280,2200"):
    args = ["chromium", "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
            "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile,
            "--enable-logging=stderr", "--v=0", "--window-size=" + size]
    if os.geteuid() == 0:  # the sandbox does not run as root, and a container's /dev/shm is small
        args += ["--no-sandbox", "--disable-dev-shm-usage"]
    done = subprocess.run(args + extra + [url], capture_output=True, timeout=120)
    if done.returncode != 0:
        sys.exit("chromium exited %d: %s" % (done.returncode, done.stderr.decode(errors="replace")[-2000:]))
    console = [line for line in done.stderr.decode(errors="replace").splitlines() if ":CONSOLE" in line]
    for line in console:
        check("Content Security Policy" not in line and "Uncaught" not in line, "the page said: " + line)
    return done.stdout.decode()


class Dom(html.parser.HTMLParser):
    """The parts of the rendered page that the test reads."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.elements = []  # (tag, attributes) of every element
        self.totals = {}  # concept: (rows, exact, shown payable, payable)
        self.loan_rows = []  # (employee, loan, hidden, [cell texts])
        self.texts = []
        self.shown = None
        self._stack = []
        self._cells = None
        self._row = None
        self._cell = None

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        self.elements.append((tag, a))
        self._stack.append((tag, a))
        ids = [t[1].get("id") for t in self._stack]
        if tag == "tr" and "tbody" in [t[0] for t in self._stack]:
            if "concept-totals" in ids:
                self._row = ("total", a)
                self._cells = []
            elif "loans" in ids:
                self._row = ("loan", a)
                self._cells = []
        if tag == "td" and self._cells is not None:
            self._cell = [a, ""]
        if a.get("id") == "shown":
            self.shown = ""

    def handle_endtag(self, tag):
        while self._stack:
            t, a = self._stack.pop()
            if t == tag:
                break
        if tag == "td" and self._cell is not None:
            self._cells.append(self._cell)
            self._cell = None
        if tag == "tr" and self._row is not None:
            kind, a = self._row
            if kind == "total":
                rows, payable, exact = self._cells[1], self._cells[2], self._cells[3]
                self.totals[a["data-concept"]] = (int(rows[1].replace(",", "")), exact[0]["data-value"], payable[1],
                                                  payable[0]["data-value"])
            else:
                self.loan_rows.append((a["data-employee"], a["data-loan"], "hidden" in a, [c[1] for c in self._cells]))
            self._row = None
            self._cells = None

    def handle_data(self, data):
        self.texts.append(data)
        if self._cell is not None:
            self._cell[1] += data
        if self._stack and self._stack[-1][1].get("id") == "shown":
            self.shown = (self.shown or "") + data


def add_hostile_loans(db):
    con = sqlite3.connect(db)
    con.text_factory = bytes
    columns = "N_PRESTAMO, CMP, F_Prestamo, Valor, Valor_P, Clase, I, Per_I, F_Ult_Int, Cuota, Porc_Cargo, Base_Dias"
    for employee, loan in ((HOSTILE_EMPLOYEE.encode(), HOSTILE_LOAN.encode()), (LATIN1_EMPLOYEE, b"L\xe9-1")):
        # Python hands bytes over as a BLOB; the host's texts are TEXT of any bytes.
        con.execute("INSERT INTO HSL SELECT CAST(? AS TEXT), Base FROM HSL WHERE EMPLEADO = ?", (employee, EMPLOYEE))
        con.execute("INSERT INTO MSP (EMPLEADO, %s) SELECT CAST(? AS TEXT), %s FROM MSP WHERE EMPLEADO = ?"
                    " ORDER BY N_PRESTAMO LIMIT 1" % (columns, columns), (employee, EMPLOYEE))
        con.execute("UPDATE MSP SET N_PRESTAMO = CAST(? AS TEXT) WHERE EMPLEADO = CAST(? AS TEXT)", (loan, employee))
        con.execute("INSERT INTO BALANCES SELECT CAST(? AS TEXT), CAST(? AS TEXT), b.CONCEPTO, b.Saldo FROM BALANCES b"
                    " JOIN MSP m ON"
                    " m.EMPLEADO = b.EMPLEADO AND m.N_PRESTAMO = b.N_PRESTAMO WHERE m.EMPLEADO = ?"
                    " ORDER BY m.N_PRESTAMO LIMIT 1", (employee, loan, EMPLOYEE))
    con.commit()
    con.close()


def check_page(name, page, rows, loans_of_employee, artifacts, profile):
    dom_text = chromium(["--dump-dom"], "file://" + page + "#employee=" + EMPLOYEE, profile)
    dom = Dom()
    dom.feed(dom_text)

    # Each concept's total: the CSV's amounts added in row order (the loans' order), and its
    # payable rows added up to the cent.
    totals, payable = {}, {}
    for r in rows:
        n, t = totals.get(r["concept"], (0, 0.0))
        totals[r["concept"]] = (n + 1, t + float(r["amount"]))
        payable[r["concept"]] = payable.get(r["concept"], decimal.Decimal(0)) + decimal.Decimal(r["payable"])
    check(set(dom.totals) == set(totals), "%s: concepts %s, the CSV's %s" % (name, sorted(dom.totals), sorted(totals)))
    for concept, (n, t) in totals.items():
        got = dom.totals.get(concept)
        if got is None:
            continue
        check(got[0] == n, "%s: %s has %d rows, the CSV %d" % (name, concept, got[0], n))
        check(float(got[1]) == t,  # the exact value: the shortest text that reads back to the same double
              "%s: %s totals %s, the CSV %r" % (name, concept, got[1], t))
        check(decimal.Decimal(got[3]) == payable[concept] and got[2] == "{:,.2f}".format(payable[concept]),
              "%s: %s pays %s (%s), its payable rows add up to %s" % (name, concept, got[2], got[3], payable[concept]))

    # The filter from the fragment: exactly the employee's rows are shown, every other is hidden.
    visible = [r for r in dom.loan_rows if not r[2]]
    expected = [r for r in rows if r["employee"] == EMPLOYEE]
    check(len(dom.loan_rows) > 100, "%s: only %d rows in the table" % (name, len(dom.loan_rows)))
    check(all(r[0] == EMPLOYEE for r in visible), "%s: rows of other employees shown: %s" % (
        name, sorted({r[0] for r in visible if r[0] != EMPLOYEE})))
    shown_rows = [(r[1], r[3][2], r[3][3]) for r in visible if r[3][2] != "no row"]
    # Each row as it is paid, the exact amount beside it where the two differ.
    def paid(r):
        shown = "{:,.2f}".format(decimal.Decimal(r["payable"]))
        return shown if decimal.Decimal(r["payable"]) == decimal.Decimal(repr(float(r["amount"]))) else (
            shown + " (" + r["amount"] + ")")
    check(shown_rows == [(r["loan"], r["concept"], paid(r)) for r in expected],
          "%s: the employee's rows shown %s, the CSV's %s" % (name, shown_rows, expected))
    without_rows = loans_of_employee - {r["loan"] for r in expected}
    check(len(visible) == len(expected) + len(without_rows),
          "%s: %d rows shown, %d expected" % (name, len(visible), len(expected) + len(without_rows)))
    check(dom.shown == "%d of %s rows shown" % (len(visible), "{:,}".format(len(dom.loan_rows))),
          "%s: the count says %r" % (name, dom.shown))

    # The explanations: those of the employee's loans shown, every other hidden; one asked for
    # by its fragment opens.
    why = [a for tag, a in dom.elements if tag == "details" and "why" in a.get("class", "")]
    check(len(why) > 100, "%s: only %d explanations" % (name, len(why)))
    shown_why = [a for a in why if "hidden" not in a]
    check(len(shown_why) == len(loans_of_employee) and all(a["data-employee"] == EMPLOYEE for a in shown_why),
          "%s: explanations shown of %s" % (name, [a["data-employee"] for a in shown_why]))
    if shown_why:
        opened = Dom()
        opened.feed(chromium(["--dump-dom"], "file://" + page + "#" + shown_why[0]["id"], profile))
        check(any(tag == "details" and a.get("id") == shown_why[0]["id"] and "open" in a for tag, a in opened.elements),
              "%s: the explanation %s did not open" % (name, shown_why[0]["id"]))
        check("Posted: " in "".join(opened.texts), "%s: no explanation says what was posted" % name)

    # Hostile codes are text: no element or handler came from them, and they read as they are.
    check(not any(tag in ("img", "svg") and ("onerror" in a or "onload" in a) for tag, a in dom.elements),
          "%s: an element made from a code" % name)
    check(not any(k.startswith("on") for _, a in dom.elements for k in a), "%s: an event handler in the page" % name)
    check(sum(1 for tag, _ in dom.elements if tag == "script") == 2, "%s: other scripts than the page's own" % name)
    text = "".join(dom.texts)
    check(HOSTILE_LOAN in text and HOSTILE_EMPLOYEE in text, "%s: the hostile codes do not read as text" % name)
    check("E\\xc9\\xff" in text and "L\\xe9-1" in text, "%s: bytes of no UTF-8 are not spelt out" % name)
    hostile = [r for r in dom.loan_rows if r[1] == HOSTILE_LOAN]
    check(len(hostile) >= 1 and hostile[0][0] == HOSTILE_EMPLOYEE and hostile[0][2],
          "%s: the hostile loan's row: %s" % (name, hostile))

    chromium(["--screenshot=" + os.path.join(artifacts, name + ".png")], "file://" + page, profile)


def main():
    host, artifacts = sys.argv[1], sys.argv[2]
    os.makedirs(artifacts, exist_ok=True)
    work = tempfile.mkdtemp(prefix="cuopr-report-")
    try:
        db = os.path.join(work, "payroll.db")
        run([host, "demo", "--db", db, "--employees", "300"])
        add_hostile_loans(db)
        rows_csv = os.path.join(work, "2024-01.csv")
        run_report = os.path.join(artifacts, "run-report.html")
        run([host, "liquidate", "--db", db, "--period", "2024-01", "--commit", "--out", rows_csv,
             "--report", run_report])
        period_report = os.path.join(artifacts, "period-report.html")
        run([host, "report", "--db", db, "--period", "2024-01", "--out", period_report])

        # The CSV as text: the bytes of no UTF-8 as the page spells them, \xNN.
        with open(rows_csv, encoding="utf-8", errors="backslashreplace", newline="") as f:
            rows = list(csv.DictReader(f))
        con = sqlite3.connect(db)
        loans = {r[0] for r in con.execute("SELECT N_PRESTAMO FROM MSP WHERE EMPLEADO = ?", (EMPLOYEE,))}
        con.close()
        check(any(r["employee"] == EMPLOYEE for r in rows), "the demo's employee has no rows")

        for name, page in (("run-report", run_report), ("period-report", period_report)):
            profile = tempfile.mkdtemp(prefix="profile-", dir=work)  # a fresh profile for each page
            check_page(name, page, rows, loans, artifacts, profile)

        # The report of one employee's run, short enough that its screenshot shows every part
        # of the page.
        employee_report = os.path.join(artifacts, "employee-report.html")
        run([host, "liquidate", "--db", db, "--period", "2024-01", "--employee", EMPLOYEE, "--out",
             os.path.join(work, "employee.csv"), "--report", employee_report])
        chromium(["--screenshot=" + os.path.join(artifacts, "employee-report.png")], "file://" + employee_report,
                 tempfile.mkdtemp(prefix="profile-", dir=work), size="1280,3600")

        # A payroll of more loans than a page holds: a filter given to the main page opens the
        # companion page that holds the employee, and applies there.
        big_db = os.path.join(work, "big.db")
        run([host, "demo", "--db", big_db, "--employees", "6000"])
        big = os.path.join(work, "big.html")
        run([host, "liquidate", "--db", big_db, "--period", "2024-01", "--out", os.path.join(work, "big.csv"),
             "--report", big, "--jobs", "4"])
        opened = Dom()
        opened.feed(chromium(["--dump-dom"], "file://" + big + "#employee=E05500",
                             tempfile.mkdtemp(prefix="profile-", dir=work)))
        title = "".join(t for t in opened.texts if t.startswith("Loans "))
        visible = [r for r in opened.loan_rows if not r[2]]
        check(title.startswith("Loans 5,001 to "), "the filter opened %r, not the second companion page" % title)
        check(len(visible) >= 1 and all(r[0] == "E05500" for r in visible),
              "the companion page shows %s" % sorted({r[0] for r in visible}))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("%d passed, %d failed" % (1 if not failures else 0, 1 if failures else 0))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
