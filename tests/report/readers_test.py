#!/usr/bin/env python3
"""What a person reads of a committed period, held to RESULTS to the minor unit on SQLite and,
given the test server's state file, on PostgreSQL: the employee's statement (text and the
HTML page as parsed), `explain --for employee`, and the export (CSV, and XLSX opened with
openpyxl, a reader other than the writer). Hostile codes and names stay text: no element or
handler in a page, no formula in a spreadsheet's cell.

    readers_test.py CUOPR_HOST [PG_STATE_FILE]
"""
import csv
import decimal
import html.parser
import io
import os
import random
import re
import shutil
import sqlite3
import subprocess
import sys
import tempfile

failures = []
HOSTILE_EMPLOYEE = 'E9"><svg onload=1>'
HOSTILE_LOAN = "=HYPERLINK(\"x\")</script><img src=x onerror=alert(1)>"
# CONCEPTS names made to break a page or a spreadsheet: markup, a formula of each starting sign,
# bytes of no UTF-8, a right-to-left override.
HOSTILE_NAMES = {"K01": "</td><script>alert(1)</script>", "I01": "=1+2", "K02": "+cmd|' /C calc'!A0",
                 "K03": "-2+3", "I03": "@SUM(A1)", "K05": b"Pr\xe9stamo \xff", "K06": "E\u202etxt"}


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAILED:", message)


def run(args, expect=0):
    done = subprocess.run(args, capture_output=True)
    if done.returncode != expect:
        sys.exit("%s exited %d: %s" % (args[:2], done.returncode, done.stderr.decode(errors="replace")))
    return done.stdout


def units(text):
    """'1,234.56' as minor units of 2 decimals."""
    return int((decimal.Decimal(text.replace(",", "")) * 100).to_integral_exact())


class Store:
    def __init__(self, location, pg):
        self.location, self.pg = location, pg

    def query(self, sql):
        if self.pg:
            out = subprocess.run(["psql", "-X", "-At", "-F", "\t", self.location, "-c", sql], capture_output=True,
                                 check=True).stdout.decode("utf-8", errors="surrogateescape")
            return [tuple(line.split("\t")) for line in out.splitlines()]
        con = sqlite3.connect(self.location)
        con.text_factory = lambda b: b.decode("utf-8", errors="surrogateescape")
        rows = list(con.execute(sql))
        con.close()
        return rows

    def results(self, period):
        """{employee: {loan: [(concept, payable)]}} in SEQ order."""
        out = {}
        for e, l, c, p in self.query("SELECT EMPLEADO, N_PRESTAMO, CONCEPTO, Payable FROM RESULTS WHERE PERIODO = '%s'"
                                     " ORDER BY EMPLEADO, N_PRESTAMO, SEQ" % period):
            out.setdefault(e, {}).setdefault(l, []).append((c, int(p)))
        return out


# "  Personal loan installment (K01): 329.19" or "  K07: nothing this period"
PART = re.compile(r"^  (?:.*\()?([^()\s]*)\)?: ([0-9,.\-]+|nothing this period)$")


def text_loans(text, loan_heading):
    """{loan: ([(concept, units)], total)} of a statement's or explanation's text."""
    loans, loan = {}, None
    for line in text.split("\n"):
        m = loan_heading.match(line)
        if m:
            loan = m.group(1)
            loans[loan] = ([], None)
            continue
        if loan is None:
            continue
        if line.startswith("  Deducted for this loan: "):
            loans[loan] = (loans[loan][0], units(line.split(": ")[1]))
            continue
        m = PART.match(line)
        if m and m.group(2) != "nothing this period":
            loans[loan][0].append((m.group(1), units(m.group(2))))
    return loans


class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.elements, self.texts, self.loans, self.deducted = [], [], {}, None
        self._loan = None
        self._concept = None
        self._in_foot = False

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        self.elements.append((tag, a))
        if tag == "section" and "loan" in a.get("class", ""):
            self._loan = a["data-loan"]
            self.loans[self._loan] = ([], None)
        if tag == "tfoot":
            self._in_foot = True
        if tag == "tr" and "data-concept" in a:
            self._concept = a["data-concept"]
        if tag == "td" and "data-value" in a and self._loan is not None:
            rows, total = self.loans[self._loan]
            if self._in_foot:
                self.loans[self._loan] = (rows, units(a["data-value"]))
            elif self._concept is not None:
                rows.append((self._concept, units(a["data-value"])))
        if a.get("id") == "deducted":
            self.deducted = units(a["data-value"])

    def handle_endtag(self, tag):
        if tag == "tr":
            self._concept = None
        if tag == "tfoot":
            self._in_foot = False

    def handle_data(self, data):
        self.texts.append(data)


def shown(text):
    """A database text as the host shows it: bytes of no UTF-8 as \\xNN."""
    return text.encode("utf-8", errors="surrogateescape").decode("utf-8", errors="backslashreplace")


def check_statements(host, store, name, employees, results):
    for e in employees:
        want = {shown(l): rows for l, rows in results.get(e, {}).items()}
        text = run([host, "statement", "--db", store.location, "--period", "2024-01", "--employee", e]).decode(
            "utf-8", errors="surrogateescape")
        got = text_loans(text, re.compile(r"^Loan (.*)$"))
        got_rows = {l: rows for l, (rows, total) in got.items() if rows or l in want}
        check(got_rows == want, "%s: the statement of %s says %s, RESULTS %s" % (name, e, got_rows, want))
        check(all(total == sum(p for _, p in want.get(l, [])) for l, (rows, total) in got.items()),
              "%s: a loan's total in the statement of %s is not its rows' sum" % (name, e))
        total = sum(p for rows in want.values() for _, p in rows)
        m = re.search(r"for your loans, .*\(UTC\): ([0-9,.\-]+)\n", text)
        check(m is not None and units(m.group(1)) == total, "%s: %s's total reads %s, RESULTS %d" % (
            name, e, m and m.group(1), total))

        page = Page()
        page.feed(run([host, "statement", "--db", store.location, "--period", "2024-01", "--employee", e,
                       "--format", "html"]).decode("utf-8"))
        page_rows = {l: rows for l, (rows, t) in page.loans.items() if rows or l in want}
        check(page_rows == want, "%s: the page of %s shows %s, RESULTS %s" % (name, e, page_rows, want))
        check(page.deducted == total, "%s: the page of %s says %s in all, RESULTS %d" % (name, e, page.deducted, total))
        check(not any(k.startswith("on") for _, a in page.elements for k in a), "%s: a handler in the page of %s" % (
            name, e))
        check(sum(1 for t, _ in page.elements if t == "script") == 1, "%s: other scripts in the page of %s" % (name, e))
        check(not any(t in ("img", "svg", "td") and a.get("onerror") for t, a in page.elements), "element from a code")

        # The same words from a run now: the data have not changed, so the amounts are those committed.
        explained = run([host, "explain", "--db", store.location, "--period", "2024-01", "--employee", e, "--for",
                         "employee"], expect=0 if results.get(e) or e in loans_of else 2).decode(
            "utf-8", errors="surrogateescape")
        got = text_loans(explained, re.compile(r"^Loan (.*) of employee .*, period 2024-01$"))
        got_rows = {l: rows for l, (rows, total) in got.items() if rows or l in want}
        check(got_rows == want, "%s: explain --for employee of %s says %s, RESULTS %s" % (name, e, got_rows, want))
    return True


loans_of = set()


def hostile_sqlite(db):
    con = sqlite3.connect(db)
    con.text_factory = bytes
    for code, n in HOSTILE_NAMES.items():
        con.execute("UPDATE CONCEPTS SET NOMBRE = CAST(? AS TEXT) WHERE CONCEPTO = ?",
                    (n if isinstance(n, bytes) else n.encode(), code))
    columns = "N_PRESTAMO, CMP, F_Prestamo, Valor, Valor_P, Clase, I, Per_I, F_Ult_Int, Cuota, Porc_Cargo, Base_Dias"
    con.execute("INSERT INTO HSL SELECT CAST(? AS TEXT), Base FROM HSL WHERE EMPLEADO = 'E00009'",
                (HOSTILE_EMPLOYEE.encode(),))
    con.execute("INSERT INTO MSP (EMPLEADO, %s) SELECT CAST(? AS TEXT), %s FROM MSP WHERE EMPLEADO = 'E00009'"
                " ORDER BY N_PRESTAMO LIMIT 1" % (columns, columns), (HOSTILE_EMPLOYEE.encode(),))
    con.execute("UPDATE MSP SET N_PRESTAMO = CAST(? AS TEXT) WHERE EMPLEADO = CAST(? AS TEXT)",
                (HOSTILE_LOAN.encode(), HOSTILE_EMPLOYEE.encode()))
    con.execute("INSERT INTO BALANCES SELECT CAST(? AS TEXT), CAST(? AS TEXT), b.CONCEPTO, b.Saldo FROM BALANCES b"
                " JOIN MSP m ON m.EMPLEADO = b.EMPLEADO AND m.N_PRESTAMO = b.N_PRESTAMO WHERE m.EMPLEADO = 'E00009'"
                " ORDER BY m.N_PRESTAMO LIMIT 1", (HOSTILE_EMPLOYEE.encode(), HOSTILE_LOAN.encode()))
    con.commit()
    con.close()


def check_hostile_statement(host, db):
    page = Page()
    page.feed(run([host, "statement", "--db", db, "--period", "2024-01", "--employee", HOSTILE_EMPLOYEE, "--format",
                   "html"]).decode("utf-8"))
    text = "".join(page.texts)
    check(HOSTILE_EMPLOYEE in text and HOSTILE_LOAN in text, "the hostile codes do not read as text in the page")
    check(not any(k.startswith("on") for _, a in page.elements for k in a), "a handler in the hostile page")
    check(not any(t in ("img", "svg") for t, _ in page.elements), "an element made of a hostile code")
    # Every named concept of the demo read by its hostile name, spelt as the host spells it.
    for e in ("E00003", "E00005", "E00009"):
        p = Page()
        p.feed(run([host, "statement", "--db", db, "--period", "2024-01", "--employee", e, "--format",
                    "html"]).decode("utf-8"))
        check(sum(1 for t, _ in p.elements if t == "script") == 1, "a script made of a concept's name (%s)" % e)
        t = "".join(p.texts)
        for code, n in HOSTILE_NAMES.items():
            if ("(" + code + ")") in t:
                want = n.decode("latin-1").encode("utf-8").decode() if isinstance(n, bytes) else n
                check(shown(want) in t or (isinstance(n, bytes) and "Pr\\xe9stamo \\xff" in t) or "\\u202e" in t,
                      "the name of %s does not read as text: %r" % (code, n))


def main():
    host = sys.argv[1]
    pg_state = sys.argv[2] if len(sys.argv) > 2 else None
    work = tempfile.mkdtemp(prefix="cuopr-readers-")
    try:
        stores = []
        db = os.path.join(work, "payroll.db")
        run([host, "demo", "--db", db, "--employees", "60"])
        hostile_sqlite(db)
        stores.append(("sqlite", Store(db, False)))
        if pg_state:
            check(os.path.exists(pg_state), "no test server: %s is not there" % pg_state)
        if pg_state and os.path.exists(pg_state):
            uri = [l.split("=", 1)[1] for l in open(pg_state).read().splitlines() if l.startswith("uri=")][0]
            name = "cuopr_readers_%d_%d" % (os.getpid(), random.randrange(100000))
            subprocess.run(["psql", "-X", "-q", uri, "-c", "CREATE DATABASE %s TEMPLATE template0 ENCODING 'SQL_ASCII'"
                            " LC_COLLATE 'C' LC_CTYPE 'C'" % name], check=True)
            pg_uri = uri.rsplit("/", 1)[0] + "/" + name
            run([host, "demo", "--db", pg_uri, "--employees", "60"])
            stores.append(("postgres", Store(pg_uri, True)))
        for name, store in stores:
            run([host, "liquidate", "--db", store.location, "--period", "2024-01", "--commit"])
            results = store.results("2024-01")
            loans_of.update(e for e, in store.query("SELECT DISTINCT EMPLEADO FROM MSP"))
            employees = sorted(results)[:20] + ["E00012"]  # and one of no loans but a salary
            employees = [e for e in employees if e in results or e in loans_of]
            check(len(employees) >= 15, "%s: only %d employees with rows" % (name, len(employees)))
            check_statements(host, store, name, employees, results)
            check_exports(host, store, name, results)
            check_concept_names(host, store, name)
            print("%s: %d employees' statements, explanations and exports agree with RESULTS" % (name, len(employees)))
        check_hostile_statement(host, db)
        check_hostile_export(host, db, work)
        check_codes_without_names(host, db, work)
        if len(stores) > 1:
            subprocess.run(["psql", "-X", "-q", uri, "-c", "DROP DATABASE IF EXISTS %s WITH (FORCE)" % name])
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("%d passed, %d failed" % (1 if not failures else 0, 1 if failures else 0))
    sys.exit(1 if failures else 0)


def check_concept_names(host, store, name):
    """The report, the statement and explain name a concept by CONCEPTS with its code beside it."""
    work = tempfile.mkdtemp(prefix="names-")
    try:
        page = os.path.join(work, "r.html")
        run([host, "report", "--db", store.location, "--period", "2024-01", "--out", page])
        with open(page, encoding="utf-8") as f:
            text = f.read()
        check('<tr data-concept="K04"><td>Salary advance installment <span class="code">K04</span></td>' in text,
              "%s: the report's totals do not name K04" % name)
        statement = run([host, "statement", "--db", store.location, "--period", "2024-01", "--employee",
                         "E00004"]).decode()
        check("  Salary advance installment (K04): " in statement, "%s: the statement does not name K04" % name)
        explained = run([host, "explain", "--db", store.location, "--period", "2024-01", "--employee", "E00004"]).decode()
        check("Capital (K04, Salary advance installment)" in explained, "%s: explain does not name K04" % name)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def check_codes_without_names(host, db, work):
    """A code that CONCEPTS does not name shows its code; so does every code of a database of
    an earlier host, which has no CONCEPTS at all."""
    con = sqlite3.connect(db)
    con.execute("DELETE FROM CONCEPTS WHERE CONCEPTO = 'A03'")
    con.commit()
    statement = run([host, "statement", "--db", db, "--period", "2024-01", "--employee", "E00003"]).decode()
    check("\n  A03: " in statement and "(K03)" in statement, "a code without a name: %s" % statement)
    con.execute("DROP TABLE CONCEPTS")
    con.commit()
    con.close()
    statement = run([host, "statement", "--db", db, "--period", "2024-01", "--employee", "E00003"]).decode()
    check("\n  K03: " in statement and "(K03)" not in statement, "no CONCEPTS: %s" % statement)
    run([host, "report", "--db", db, "--period", "2024-01", "--out", os.path.join(work, "old.html")])
    out = os.path.join(work, "old.csv")
    run([host, "export", "--db", db, "--period", "2024-01", "--out", out])
    with open(out, "rb") as f:
        rows = csv_tables(f.read())["Rows of period 2024-01"]
    check(all(r[4] == "" for r in rows[1:]), "no CONCEPTS, yet the export names a concept")


def csv_tables(data):
    """The export's CSV as {title: [rows as lists]}, a leading single quote of a text read away."""
    tables, title = {}, None
    for row in csv.reader(io.StringIO(data.decode("utf-8", errors="surrogateescape"), newline="")):
        if not row:
            title = None
            continue
        if title is None:
            title = row[0]
            tables[title] = []
            continue
        tables[title].append([c[1:] if c[:1] == "'" else c for c in row])
    return tables


def totals_of(results):
    totals = {}
    for loans in results.values():
        for rows in loans.values():
            for c, p in rows:
                n, t = totals.get(c, (0, 0))
                totals[c] = (n + 1, t + p)
    return totals


def check_exports(host, store, name, results):
    import openpyxl
    work = tempfile.mkdtemp(prefix="export-")
    try:
        flat = sorted((e, l, c, p) for e, loans in results.items() for l, rows in loans.items() for c, p in rows)
        totals = totals_of(results)
        out = os.path.join(work, "e.csv")
        run([host, "export", "--db", store.location, "--period", "2024-01", "--out", out])
        with open(out, "rb") as f:
            tables = csv_tables(f.read())
        rows = tables.get("Rows of period 2024-01", [])
        check(rows[0] == ["employee", "loan", "seq", "concept", "concept name", "amount", "payable"], "%s: CSV heads" % name)
        got = sorted((r[0], r[1], r[3], units(r[6])) for r in rows[1:])
        check(got == flat, "%s: the CSV's rows are not those of RESULTS" % name)
        t = tables.get("Totals by concept of period 2024-01", [])
        got_totals = {r[0]: (int(r[2]), units(r[3])) for r in t[1:] if r[0] != "all concepts"}
        check(got_totals == totals, "%s: the CSV's totals %s, RESULTS %s" % (name, got_totals, totals))
        all_row = [r for r in t if r[0] == "all concepts"]
        check(all_row and units(all_row[0][3]) == sum(p for _, p in totals.values()), "%s: the CSV's grand total" % name)

        xlsx = os.path.join(work, "e.xlsx")
        run([host, "export", "--db", store.location, "--period", "2024-01", "--format", "xlsx", "--out", xlsx])
        book = openpyxl.load_workbook(xlsx)
        check(book.sheetnames == ["Rows", "Totals", "Look at"], "%s: sheets %s" % (name, book.sheetnames))
        sheet = list(book["Rows"].iter_rows(min_row=2, values_only=True))
        got = sorted((r[0], r[1], r[3], int(round(decimal.Decimal(repr(r[6])) * 100))) for r in sheet)
        check(got == [(shown(e), shown(l), c, p) for e, l, c, p in flat], "%s: the workbook's rows are not those of RESULTS" % name)
        check(all(isinstance(r[6], float) or isinstance(r[6], int) for r in sheet), "%s: a payable that is no number" % name)
        tsheet = list(book["Totals"].iter_rows(min_row=2, values_only=True))
        got_totals = {r[0]: (int(r[2]), int(round(decimal.Decimal(repr(r[3])) * 100))) for r in tsheet
                      if r[0] != "all concepts"}
        check(got_totals == totals, "%s: the workbook's totals %s, RESULTS %s" % (name, got_totals, totals))

        # Beside another period: the difference of each concept's payable totals.
        q = "2023-12"
        store_sql = "INSERT INTO RESULTS (PERIODO, EMPLEADO, N_PRESTAMO, SEQ, CONCEPTO, Valor, Payable) SELECT '%s'," \
                    " EMPLEADO, N_PRESTAMO, SEQ, CONCEPTO, Valor * 2, Payable * 2 FROM RESULTS WHERE PERIODO = '2024-01'" % q
        if store.pg:
            subprocess.run(["psql", "-X", "-q", store.location, "-c", store_sql], check=True)
        else:
            con = sqlite3.connect(store.location)
            con.execute(store_sql)
            con.commit()
            con.close()
        out = os.path.join(work, "c.csv")
        run([host, "export", "--db", store.location, "--period", "2024-01", "--compare", q, "--out", out])
        with open(out, "rb") as f:
            t = csv_tables(f.read())["Totals by concept of period 2024-01"]
        check(t[0][5:] == ["payable of period " + q, "difference"], "%s: compared heads %s" % (name, t[0]))
        check(all(units(r[5]) == 2 * units(r[3]) and units(r[6]) == -units(r[3]) for r in t[1:]),
              "%s: compared totals %s" % (name, t[1:]))
        # Nothing is written of a period not committed; an existing file stays as it was.
        with open(out, "rb") as f:
            before = f.read()
        done = subprocess.run([host, "export", "--db", store.location, "--period", "1999-01", "--out", out],
                              capture_output=True)
        check(done.returncode == 2 and b"no committed results of period '1999-01'" in done.stderr,
              "%s: the export of a period not committed: %d %s" % (name, done.returncode, done.stderr))
        with open(out, "rb") as f:
            check(f.read() == before, "%s: a refused export changed its file" % name)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def check_hostile_export(host, db, work):
    import openpyxl
    xlsx, out = os.path.join(work, "h.xlsx"), os.path.join(work, "h.csv")
    run([host, "export", "--db", db, "--period", "2024-01", "--format", "xlsx", "--out", xlsx])
    run([host, "export", "--db", db, "--period", "2024-01", "--out", out])
    book = openpyxl.load_workbook(xlsx)
    cells = [c for sheet in book for row in sheet.iter_rows() for c in row if c.value is not None]
    check(not any(c.data_type == "f" for c in cells), "a formula in the workbook: %s" % [
        c.value for c in cells if c.data_type == "f"])
    texts = {c.value for c in cells if c.data_type == "s"}
    for n in HOSTILE_NAMES.values():
        if isinstance(n, str) and n[0] in "=+-@":
            check(n in texts, "the name %r is not a text cell of the workbook" % n)
    check(HOSTILE_LOAN in texts and HOSTILE_EMPLOYEE in texts, "the hostile codes are not text cells of the workbook")
    check("Pr\\xe9stamo \\xff" in texts, "bytes of no UTF-8 are not spelt out in the workbook")
    with open(out, "rb") as f:
        data = f.read()
    for line in data.split(b"\r\n"):
        for field in next(csv.reader([line.decode("utf-8", errors="surrogateescape")]), []):
            check(field[:1] not in ("=", "+", "@") and not (field[:1] == "-" and not re.match(r"^-[0-9.]+$", field)),
                  "a CSV field a spreadsheet takes for a formula: %r" % field)
    rows = csv_tables(data)["Rows of period 2024-01"]
    check(any(r[1] == HOSTILE_LOAN for r in rows), "the hostile loan does not read back from the CSV")


if __name__ == "__main__":
    main()
