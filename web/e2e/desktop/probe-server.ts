// A page server on loopback for the desktop tests: serves a probe page that reports what it can
// reach of the application's command channel, and collects those reports.
import { createServer, type Server } from "node:http";

export type Report = Record<string, unknown> & { from: string };

const probePage = `<!doctype html><meta charset="utf-8"><title>probe</title><script>
(async () => {
  const from = new URLSearchParams(location.search).get("from") || "";
  const report = { from, origin: location.origin };
  report.iface = typeof window.__ORVANE__;
  report.handler = typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.orvane);
  try { report.topIface = typeof window.top.__ORVANE__; } catch (e) { report.topIface = "blocked"; }
  try {
    window.top.dispatchEvent(new CustomEvent("orvane:call", { detail: "999\\nset_ui_lang\\n{\\"lang\\":\\"forged\\"}" }));
    report.forged = "dispatched";
  } catch (e) { report.forged = "blocked"; }
  await fetch("/report", { method: "POST", body: JSON.stringify(report) });
})();
</script>`;

export class ProbeServer {
  readonly reports: Report[] = [];
  private server: Server | null = null;
  port = 0;

  async start(): Promise<void> {
    this.server = createServer((req, res) => {
      if (req.method === "POST" && req.url === "/report") {
        let body = "";
        req.on("data", (c) => (body += c));
        req.on("end", () => {
          this.reports.push(JSON.parse(body));
          res.writeHead(204).end();
        });
        return;
      }
      res.writeHead(200, { "Content-Type": "text/html; charset=utf-8" }).end(probePage);
    });
    await new Promise<void>((resolve) => this.server!.listen(0, "127.0.0.1", resolve));
    const address = this.server.address();
    this.port = typeof address === "object" && address ? address.port : 0;
  }

  url(from: string): string {
    return `http://127.0.0.1:${this.port}/probe?from=${from}`;
  }

  async waitFor(from: string, timeoutMs = 15_000): Promise<Report> {
    const deadline = Date.now() + timeoutMs;
    while (Date.now() < deadline) {
      const found = this.reports.find((r) => r.from === from);
      if (found) return found;
      await new Promise((r) => setTimeout(r, 50));
    }
    throw new Error(`no report from ${from}`);
  }

  stop(): void {
    this.server?.close();
  }
}
