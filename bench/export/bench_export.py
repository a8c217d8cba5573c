#!/usr/bin/env python3
"""XML export benchmark: `tarpon-cli exportar` reading its two statements one after the other
(--conexoes 1) and the second one beside the first, in parts on the other sessions (--conexoes N,
default 3 as in the program), against the `mariadb` client reading the same statements one after
the other into /dev/null, measured in the same run.

usage: bench_export.py [--bin DIR] [--dir SANDBOX] [--tickets N] [--seed S] [--reps R]
                       [--inicio AAAA-MM-DD] [--fim AAAA-MM-DD] [--layout Talvik|Domínio]
                       [--cnpj C ...] [--conexoes N] [--no-zip]

The sandbox server in --dir (default /tmp/tarpon-bench-export) is started when it is not
running and loaded with --tickets generated tickets unless it already holds them. Every company
of the data (or each --cnpj given) is exported by emission date (the cancellation and emission statements of each)
into a fresh folder; a first, untimed pass with the statement log on captures the exact
statements, which the client then reads. Each side's best of --reps wall times is compared.
Prints the rows, the files and bytes written, the three times, the ratios to the client (targets:
at most 1.1 one after the other, at most 0.9 with the second session), the server's CPU time of
each export (when its process can be read) and the export's peak memory. Unless --no-zip, the
same exports with --zip (one ZIP per company) are timed in the same repetitions and compared with
the folder export: wall time (target: at most 1.3 times) and peak memory (at most 1.2 times);
each ZIP is checked with Python's zipfile. The server is left running; stop it with
scripts/mariadb-sandbox stop DIR.
"""
import argparse
import os
import pwd
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SANDBOX = os.path.join(ROOT, "scripts", "mariadb-sandbox")
TARGET = 1.1
TARGET_PARALLEL = 0.9
ZIP_TIME_TARGET = 1.3
ZIP_PEAK_TARGET = 1.2


def sandbox(*args, **kw):
    return subprocess.run([SANDBOX, *args], check=True, text=True, **kw)


def read_env(d):
    env = {}
    with open(os.path.join(d, "env"), encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line.startswith("export "):
                k, _, v = line[len("export "):].partition("=")
                env[k] = shlex.split(v)[0] if v else ""
    return env


def ensure_sandbox(d, tickets, seed):
    up = os.path.exists(os.path.join(d, "env")) and subprocess.run(
        [SANDBOX, "sql", d, "-e", "SELECT 1"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
    if not up:
        sandbox("start", d, stdout=subprocess.DEVNULL)
    summary = os.path.join(d, "summary.json")
    loaded = False
    if os.path.exists(summary):
        import json
        with open(summary, encoding="utf-8") as f:
            s = json.load(f)
        # The generator adds a few tickets of fixed scenarios to the count asked for.
        loaded = 0 <= s.get("tickets", -1) - tickets < 100 and s.get("seed") == seed
    if not loaded:
        print(f"loading {tickets} tickets (seed {seed})...", flush=True)
        sandbox("load", d, "--tickets", str(tickets), "--seed", str(seed))


def write_ini(path, env, layout, monitor=None):
    pw = env["TARPON_TEST_DB_PASSWORD"].encode("cp1252").hex().upper()
    text = ("[ConfigPadrao]\r\n"
            f"SQLServidorPadrao={env['TARPON_TEST_DB_HOST']}\r\n"
            f"SQLBancoPadrao={env['TARPON_TEST_DB_NAME']}\r\n"
            f"SQLPortaPadrao={env['TARPON_TEST_DB_PORT']}\r\n"
            f"SQLUsuarioPadrao={env['TARPON_TEST_DB_USER']}\r\n"
            f"SQLSenhaPadrao={pw}\r\n"
            f"SQLLayoutPadrao={layout}\r\n")
    if monitor:
        text += f"[Usuario:{pwd.getpwuid(os.geteuid()).pw_name}]\r\nSQLMonitor={monitor}\r\n"
    with open(path, "wb") as f:
        f.write(text.encode("cp1252"))


def timed(cmd, **kw):
    """Runs cmd; returns (wall seconds, peak resident KiB of that process).

    The peak comes from GNU time when it is installed: Linux counts in a child's peak the memory
    its parent held when it forked, so the peak wait4 reports for a child of this script holds
    this script's own size (143 MiB in one run, for an export whose own peak was 16 MiB)."""
    gnu_time = "/usr/bin/time"
    report = None
    if os.access(gnu_time, os.X_OK):
        fd, report = tempfile.mkstemp(prefix="tarpon-bench-rss-")
        os.close(fd)
        cmd = [gnu_time, "-f", "%M", "-o", report] + list(cmd)
    t0 = time.perf_counter()
    p = subprocess.Popen(cmd, **kw)
    _, status, usage = os.wait4(p.pid, 0)
    wall = time.perf_counter() - t0
    p.returncode = os.waitstatus_to_exitcode(status)
    if p.returncode != 0:
        sys.exit(f"failed ({p.returncode}): {' '.join(cmd[:3])} ...")
    peak = usage.ru_maxrss
    if report:
        with open(report, encoding="ascii") as f:
            peak = int(f.read().split()[-1])
        os.unlink(report)
    return wall, peak


def server_cpu(d):
    """The sandbox server's user + system CPU seconds so far; None when it cannot be read."""
    try:
        with open(os.path.join(d, "mysqld.pid"), encoding="ascii") as f:
            pid = f.read().strip()
        with open(f"/proc/{pid}/stat", encoding="ascii") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    except (OSError, IndexError, ValueError):
        return None


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--bin", default=os.path.join(ROOT, "build", "bin"))
    ap.add_argument("--dir", default="/tmp/tarpon-bench-export")
    ap.add_argument("--tickets", type=int, default=100000)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--reps", type=int, default=3)
    ap.add_argument("--inicio", default="2024-11-01")
    ap.add_argument("--fim", default="2025-01-31")
    ap.add_argument("--layout", default="Talvik")
    ap.add_argument("--cnpj", action="append", help="only this company (repeatable)")
    ap.add_argument("--conexoes", type=int, default=3, help="sessions of the parallel export (default 3)")
    ap.add_argument("--no-zip", action="store_true", help="leave out the ZIP per company case")
    a = ap.parse_args()

    cli = os.path.join(a.bin, "tarpon-cli")
    if not os.access(cli, os.X_OK):
        sys.exit(f"{cli} not found: build the tarpon-cli target first")
    client = shutil.which("mariadb") or shutil.which("mysql")
    if not client:
        sys.exit("the mariadb client is not installed")

    ensure_sandbox(a.dir, a.tickets, a.seed)
    env = read_env(a.dir)
    cnpjs = sandbox("sql", a.dir, "BPe", "-N", "-e",
                    "SELECT DISTINCT LPAD(CNPJ, 14, '0') FROM ChaveAcesso ORDER BY 1",
                    stdout=subprocess.PIPE).stdout.split()
    if a.cnpj:
        cnpjs = [c for c in cnpjs if c in a.cnpj]

    work = tempfile.mkdtemp(prefix="tarpon-bench-export-")
    try:
        ini = os.path.join(work, "Tarpon.ini")
        ini_log = os.path.join(work, "Captura.ini")
        log = os.path.join(work, "comandos.log")
        write_ini(ini, env, a.layout)
        write_ini(ini_log, env, a.layout, monitor=log)
        out = os.path.join(work, "xml")

        out_zip = os.path.join(work, "zip")

        def export_cmds(config, conexoes=1, zip_=False):
            return [[cli, "exportar", "--tipo", "emissao", "--inicio", a.inicio, "--fim", a.fim, "--cnpj", c,
                     "--pasta", out_zip if zip_ else out, "--config", config, "--conexoes", str(conexoes)]
                    + (["--zip"] if zip_ else []) for c in cnpjs]

        # Untimed pass: warms the server and the page cache and records the statements.
        for cmd in export_cmds(ini_log):
            subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
        statements, rows, pending = [], 0, False
        entry = re.compile(r"^\S+ \S+ \[[^\]]*\] (SELECT .*)$")
        count = re.compile(r"^\s+\d+ ms, (\d+) linhas$")
        with open(log, encoding="utf-8") as f:
            for line in f:
                line = line.rstrip("\n")
                m = entry.match(line)
                if m and "ChaveAcessoMontar" in m.group(1):
                    statements.append(m.group(1))
                    pending = True
                    continue
                m = count.match(line)
                if m and pending:
                    rows += int(m.group(1))
                    pending = False
        if len(statements) != 2 * len(cnpjs):
            sys.exit(f"expected {2 * len(cnpjs)} statements in the log, found {len(statements)}")

        client_env = dict(os.environ, MYSQL_PWD=env["TARPON_TEST_DB_PASSWORD"])
        client_base = [client, "--no-defaults", "-h", env["TARPON_TEST_DB_HOST"], "-P", env["TARPON_TEST_DB_PORT"],
                       "-u", env["TARPON_TEST_DB_USER"], "--default-character-set=utf8mb4", "--batch",
                       env["TARPON_TEST_DB_NAME"]]
        best_client = best_export = best_parallel = best_zip = float("inf")
        cpu_serial = cpu_parallel = None
        peak = peak_zip = 0
        serial_tree = None

        def export_run(conexoes):
            nonlocal peak
            shutil.rmtree(out, ignore_errors=True)
            t = 0.0
            cpu0 = server_cpu(a.dir)
            for cmd in export_cmds(ini, conexoes):
                w, rss = timed(cmd, stdout=null)
                t += w
                peak = max(peak, rss)
            cpu1 = server_cpu(a.dir)
            return t, (cpu1 - cpu0 if cpu0 is not None and cpu1 is not None else None)

        def tree():
            files = {}
            for d, _, names in os.walk(out):
                for n in names:
                    p = os.path.join(d, n)
                    files[os.path.relpath(p, out)] = os.path.getsize(p)
            return files

        with open(os.devnull, "wb") as null:
            for rep in range(a.reps):
                t = 0.0
                for s in statements:
                    w, _ = timed(client_base + ["-e", s], stdout=null, env=client_env)
                    t += w
                best_client = min(best_client, t)

                ts, cs = export_run(1)
                best_export = min(best_export, ts)
                if serial_tree is None:
                    serial_tree = tree()
                tp, cp = export_run(a.conexoes)
                best_parallel = min(best_parallel, tp)
                if tree() != serial_tree:
                    sys.exit("the export with the second session wrote another tree")
                if cs is not None:
                    cpu_serial = cs if cpu_serial is None else min(cpu_serial, cs)
                    cpu_parallel = cp if cpu_parallel is None else min(cpu_parallel, cp)
                print(f"  run {rep + 1}: client {t:.2f} s, export {ts:.2f} s, export on {a.conexoes} sessions "
                      f"{tp:.2f} s" + (f" (server CPU {cs:.1f} s / {cp:.1f} s)" if cs is not None else ""),
                      flush=True)
                if not a.no_zip:
                    shutil.rmtree(out_zip, ignore_errors=True)
                    tz = 0.0
                    for cmd in export_cmds(ini, zip_=True):
                        w, rss = timed(cmd, stdout=null)
                        tz += w
                        peak_zip = max(peak_zip, rss)
                    best_zip = min(best_zip, tz)
                    print(f"  run {rep + 1}: zip {tz:.2f} s", flush=True)

        files = size = 0
        for d, _, names in os.walk(out):
            for n in names:
                files += 1
                size += os.path.getsize(os.path.join(d, n))
        ratio = best_export / best_client
        ratio_parallel = best_parallel / best_client
        print()
        print(f"tickets generated   {a.tickets}")
        print(f"companies           {len(cnpjs)} ({len(statements)} statements, period {a.inicio} to {a.fim}, layout {a.layout})")
        print(f"rows read           {rows}")
        print(f"files written       {files}")
        print(f"bytes written       {size}")
        print(f"mariadb client      {best_client:.2f} s (best of {a.reps})")
        print(f"tarpon-cli exportar {best_export:.2f} s (best of {a.reps}, --conexoes 1)")
        print(f"  with --conexoes {a.conexoes} {best_parallel:.2f} s (best of {a.reps})")
        if cpu_serial is not None:
            print(f"server CPU          {cpu_serial:.1f} s one after the other, {cpu_parallel:.1f} s with the second session (bests)")
        print(f"ratio               {ratio:.2f} (target <= {TARGET})")
        print(f"ratio, parallel     {ratio_parallel:.2f} (target <= {TARGET_PARALLEL})")
        print(f"parallel / serial   {best_parallel / best_export:.2f}")
        print(f"export peak memory  {peak / 1024:.1f} MiB")
        ok = ratio <= TARGET and ratio_parallel <= TARGET_PARALLEL
        if not a.no_zip:
            import zipfile
            zips = entries = zsize = 0
            for n in sorted(os.listdir(out_zip)):
                p = os.path.join(out_zip, n)
                with zipfile.ZipFile(p) as z:
                    if z.testzip() is not None:
                        sys.exit(f"{n}: a bad entry")
                    entries += len(z.infolist())
                zips += 1
                zsize += os.path.getsize(p)
            zratio, pratio = best_zip / best_export, peak_zip / peak
            print(f"ZIP files written   {zips} ({entries} entries, {zsize} bytes)")
            print(f"exportar --zip      {best_zip:.2f} s (best of {a.reps}), {zratio:.2f} times the folder export "
                  f"(target <= {ZIP_TIME_TARGET})")
            print(f"--zip peak memory   {peak_zip / 1024:.1f} MiB, {pratio:.2f} times the folder export "
                  f"(target <= {ZIP_PEAK_TARGET})")
            ok = ok and zratio <= ZIP_TIME_TARGET and pratio <= ZIP_PEAK_TARGET
        return 0 if ok else 1
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
