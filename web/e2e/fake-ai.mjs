// A stand-in for the AI providers on 127.0.0.1, for unit, page and desktop tests: it answers the
// four chat paths (OpenAI-style "/v1/chat/completions" and OpenRouter's "/api/v1/chat/completions",
// Anthropic's "/v1/messages", Gemini's "/v1beta/models/<model>:generateContent") in each one's
// shape, with the providers' CORS headers, and records every request. Answers are scripted: a
// queue of replies (text, tool calls, a status with an error body, extra headers) taken in order,
// then the default reply (a function of the request, or "ok from <provider>"). Given a certificate
// it speaks https (the NVIDIA relay's fake: the back end trusts the certificate as its test
// authority); `testCertificate` makes one with Debian's openssl.
import { execFileSync } from "node:child_process";
import { readFileSync } from "node:fs";
import { createServer } from "node:http";
import { createServer as createTlsServer } from "node:https";
import { join } from "node:path";

const CORS = {
  "Access-Control-Allow-Origin": "*",
  "Access-Control-Allow-Headers": "*",
  "Access-Control-Allow-Methods": "POST, OPTIONS",
  "Access-Control-Expose-Headers": "X-RateLimit-Reset",
};

/** Which provider's shape a path speaks: "openai", "openrouter", "anthropic", "gemini", or null. */
export function shapeOf(path) {
  if (/^(?:\/[^/]+)*\/api\/v1\/chat\/completions$/.test(path)) return "openrouter";
  if (/\/chat\/completions$/.test(path)) return "openai";
  if (/\/v1\/messages$/.test(path)) return "anthropic";
  if (/\/v1beta\/models\/[^/]+:generateContent$/.test(path)) return "gemini";
  return null;
}

function shaped(shape, reply) {
  const text = reply.text ?? "";
  const calls = reply.toolCalls ?? [];
  if (shape === "anthropic")
    return {
      content: [
        ...(text ? [{ type: "text", text }] : []),
        ...calls.map((c) => ({ type: "tool_use", id: c.id, name: c.name, input: c.arguments ?? {} })),
      ],
    };
  if (shape === "gemini") return { candidates: [{ content: { role: "model", parts: [{ text }] } }] };
  const message = { role: "assistant", content: text };
  if (calls.length)
    message.tool_calls = calls.map((c) => ({ id: c.id, type: "function", function: { name: c.name, arguments: JSON.stringify(c.arguments ?? {}) } }));
  return { choices: [{ index: 0, message, finish_reason: calls.length ? "tool_calls" : "stop" }] };
}

/**
 * A self-signed certificate for `names` and 127.0.0.1, valid for a day, made in `folder`:
 * {certFile, keyFile, cert, key} (PEM; the certificate file is also a client's authority file).
 */
export function testCertificate(folder, names) {
  const certFile = join(folder, "fake-ai-cert.pem");
  const keyFile = join(folder, "fake-ai-key.pem");
  const alt = ["IP:127.0.0.1", ...names.map((n) => `DNS:${n}`)].join(",");
  const args = ["req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "1"];
  args.push("-subj", "/CN=orvane test", "-addext", `subjectAltName=${alt}`, "-keyout", keyFile, "-out", certFile);
  execFileSync("openssl", args, { stdio: ["ignore", "ignore", "pipe"], timeout: 30_000 });
  return { certFile, keyFile, cert: readFileSync(certFile, "utf8"), key: readFileSync(keyFile, "utf8") };
}

/**
 * Starts the server on a free port of 127.0.0.1 (https with `options.tls`, {cert, key}). Answers
 * {url, port, requests, script(...replies), answerWith(fn), reset(), stop()}. A reply is {text?,
 * toolCalls?, status?, body? (a raw text), headers?, path? (only for requests whose path contains it)}.
 */
export async function startFakeAi(options = {}) {
  const requests = [];
  let queue = [];
  let fallback = null;
  const serve = (req, res) => {
    const chunks = [];
    req.on("data", (c) => chunks.push(c));
    req.on("end", async () => {
      if (req.method === "OPTIONS") {
        res.writeHead(204, CORS);
        return res.end();
      }
      const path = (req.url ?? "").split("?")[0];
      const query = (req.url ?? "").includes("?") ? (req.url ?? "").slice((req.url ?? "").indexOf("?") + 1) : "";
      const text = Buffer.concat(chunks).toString("utf8");
      let body = null;
      try {
        body = JSON.parse(text);
      } catch {
        body = text;
      }
      const shape = shapeOf(path);
      const entry = { method: req.method, path, query, headers: req.headers, body, shape, at: Date.now() };
      requests.push(entry);
      const send = (status, data, headers = {}) => {
        res.writeHead(status, { ...CORS, "Content-Type": "application/json", ...headers });
        res.end(typeof data === "string" ? data : JSON.stringify(data));
      };
      if (req.method !== "POST" || !shape) return send(404, { error: { message: `no such path: ${path}` } });
      const at = queue.findIndex((r) => !r.path || path.includes(r.path));
      let reply = at >= 0 ? queue.splice(at, 1)[0] : null;
      if (!reply && fallback) {
        try {
          reply = await fallback(entry);
        } catch (error) {
          return send(500, { error: { message: String(error) } });
        }
      }
      reply ??= { text: `ok from ${shape}` };
      if (reply.status && (reply.status < 200 || reply.status >= 300)) return send(reply.status, reply.body ?? "", reply.headers);
      send(reply.status ?? 200, reply.body ?? shaped(shape, reply), reply.headers);
    });
  };
  const server = options.tls ? createTlsServer({ cert: options.tls.cert, key: options.tls.key }, serve) : createServer(serve);
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  return {
    url: `${options.tls ? "https" : "http"}://127.0.0.1:${port}`,
    port,
    requests,
    script: (...replies) => void queue.push(...replies),
    answerWith: (fn) => void (fallback = fn),
    reset() {
      queue = [];
      fallback = null;
      requests.length = 0;
    },
    stop: () =>
      new Promise((resolve) => {
        server.close(() => resolve());
        // a client's kept-alive connections would hold the close back
        server.closeAllConnections();
      }),
  };
}

// Run as a program: serves until killed and prints its address (for manual runs of the application).
if (import.meta.url === `file://${process.argv[1]}`) {
  const fake = await startFakeAi();
  console.log(fake.url);
}
