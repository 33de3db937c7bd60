// A stand-in for Discord's channel messages on 127.0.0.1, for the relay's desktop case: channels
// holding messages, GET "?limit=1" and "?after=<id>&limit=50" answered newest first as Discord
// does, POST creating a message and recording its body.
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";

export interface FakeDiscord {
  apiBase: string;
  /** A message of `author` in `channel`; answers its id. */
  add(channel: string, author: { id: string; username: string; global_name?: string; bot?: boolean }, content: string): string;
  /** The bodies posted into `channel`. */
  posted(channel: string): Array<Record<string, unknown>>;
  close(): Promise<void>;
}

const newer = (a: string, b: string) => (a.length !== b.length ? a.length > b.length : a > b);

export async function startFakeDiscord(): Promise<FakeDiscord> {
  const messages = new Map<string, Array<{ id: string; content: string; author: object }>>();
  const posts = new Map<string, Array<Record<string, unknown>>>();
  let lastId = 1000;
  const server: Server = createServer((req, res) => {
    const url = new URL(req.url ?? "/", "http://127.0.0.1");
    const m = /^\/api\/v10\/channels\/(\d+)\/messages$/.exec(url.pathname);
    const json = (status: number, body: unknown) => {
      res.writeHead(status, { "Content-Type": "application/json" });
      res.end(JSON.stringify(body));
    };
    if (!m) return json(404, { message: "Unknown" });
    const channel = m[1];
    if (req.method === "POST") {
      let body = "";
      req.on("data", (c) => (body += c));
      req.on("end", () => {
        (posts.get(channel) ?? posts.set(channel, []).get(channel)!).push(JSON.parse(body));
        json(200, { id: String(++lastId), channel_id: channel });
      });
      return;
    }
    const list = messages.get(channel) ?? [];
    const after = url.searchParams.get("after");
    if (!after) return json(200, list.slice(-1));
    return json(
      200,
      list
        .filter((x) => newer(x.id, after))
        .reverse()
        .slice(0, 50),
    );
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address() as AddressInfo;
  return {
    apiBase: `http://127.0.0.1:${port}/api/v10`,
    add(channel, author, content) {
      const id = String(++lastId);
      (messages.get(channel) ?? messages.set(channel, []).get(channel)!).push({ id, content, author });
      return id;
    },
    posted: (channel) => [...(posts.get(channel) ?? [])],
    close: () => new Promise((resolve) => server.close(() => resolve())),
  };
}
