// A stand-in for the note-sharing server on 127.0.0.1, for page tests and benchmarks: it answers
// the share endpoints, keeps what each share holds, records every request (method, path, headers,
// body) and can be told to refuse a token with 401.
import { createServer } from "node:http";

/**
 * Starts the server on a free port. `rejectToken`: requests bearing this token are answered 401.
 * Answers {url, requests, shares, rejectToken(token), stop()}.
 */
export async function startShareServer() {
  const requests = [];
  const shares = new Map();
  let next = 1;
  let rejected = null;
  const server = createServer((req, res) => {
    const chunks = [];
    req.on("data", (c) => chunks.push(c));
    req.on("end", () => {
      const raw = Buffer.concat(chunks);
      const headers = req.headers;
      const cors = {
        "Access-Control-Allow-Origin": "*",
        "Access-Control-Allow-Headers": "Authorization, Content-Type",
        "Access-Control-Allow-Methods": "GET, POST, PATCH, DELETE, OPTIONS",
      };
      if (req.method === "OPTIONS") {
        res.writeHead(204, cors);
        return res.end();
      }
      const contentType = String(headers["content-type"] ?? "");
      const body = contentType.startsWith("application/json") ? JSON.parse(raw.toString("utf8") || "null") : raw.toString("latin1");
      const entry = { method: req.method, path: req.url, authorization: headers.authorization ?? null, contentType, body, at: Date.now() };
      requests.push(entry);
      const send = (status, data) => {
        res.writeHead(status, { ...cors, "Content-Type": "application/json" });
        res.end(JSON.stringify(data));
      };
      if (rejected && headers.authorization === `Bearer ${rejected}`) return send(401, { error: "token refused" });
      const now = new Date().toISOString();
      if (req.method === "POST" && req.url === "/api/shares/views") return send(200, { views: Object.fromEntries(body.ids.map((id) => [id, 7])) });
      if (req.method === "POST" && (req.url === "/api/shares" || req.url === "/api/shares/file")) {
        const id = `s${next++}`;
        const isFile = req.url === "/api/shares/file";
        const kind = isFile ? (/name="kind"\r\n\r\n([a-z]+)/.exec(body)?.[1] ?? "file") : body.kind;
        const hasPassword = isFile ? body.includes('name="password"') : typeof body.password === "string";
        const share = { id, url: `http://share.test/p/${id}`, kind, hasPassword, category: isFile ? null : (body.category ?? null), createdAt: now, content: isFile ? null : (body.markdown ?? body.html) };
        shares.set(id, share);
        return send(201, share);
      }
      const m = /^\/api\/shares\/([^/]+)$/.exec(req.url ?? "");
      if (m && shares.has(m[1])) {
        const share = shares.get(m[1]);
        if (req.method === "DELETE") {
          shares.delete(m[1]);
          return send(200, {});
        }
        if (req.method === "PATCH") {
          if ("markdown" in body) share.content = body.markdown;
          if ("html" in body) share.content = body.html;
          if ("password" in body) share.hasPassword = body.password !== null;
          if ("category" in body) share.category = body.category;
          share.updatedAt = now;
          return send(200, share);
        }
      }
      send(404, { error: "no such share" });
    });
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}`,
    requests,
    shares,
    rejectToken: (token) => void (rejected = token),
    stop: () => new Promise((resolve) => server.close(() => resolve())),
  };
}
