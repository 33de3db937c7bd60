// Which web addresses the front end may fetch, or hand to an outside service: the twin of the back
// end's address check, judged by the address alone (the back end also resolves a name and checks
// every address it has). http and https only; a host that names this computer or its network
// (localhost, .local, .internal, .intranet, .lan, .home, .corp, .localdomain) is refused, and so is
// a numeric host outside public unicast: loopback, private, shared, link-local, multicast,
// reserved and documentation ranges, and every IPv6 form that carries one of them (IPv4-mapped,
// as the URL parser writes it in hexadecimal, NAT64, 6to4). Both sides answer the cases of
// src/unfurl/host_cases.json alike.

/** The back end's (and the bridge's) message for an address it refuses to fetch. */
export const REFUSED_ADDRESS = "refusing to fetch a private/local address";

const LOCAL_LABELS = new Set(["localhost", "local", "internal", "intranet", "lan", "home", "corp", "localdomain"]);

type Range4 = readonly [base: number, bits: number];

const v4 = (a: number, b: number, c: number, d: number) => ((a << 24) | (b << 16) | (c << 8) | d) >>> 0;

// Every IPv4 range that is not public unicast, loopback included.
const NOT_PUBLIC_4: readonly Range4[] = [
  [v4(0, 0, 0, 0), 8], // "this network", 0.0.0.0 (which reaches this computer) included
  [v4(10, 0, 0, 0), 8], // private
  [v4(100, 64, 0, 0), 10], // shared address space (carrier-grade NAT)
  [v4(127, 0, 0, 0), 8], // loopback
  [v4(169, 254, 0, 0), 16], // link-local
  [v4(172, 16, 0, 0), 12], // private
  [v4(192, 0, 0, 0), 24], // protocol assignments
  [v4(192, 0, 2, 0), 24], // documentation
  [v4(192, 88, 99, 0), 24], // 6to4 relay anycast
  [v4(192, 168, 0, 0), 16], // private
  [v4(198, 18, 0, 0), 15], // benchmarking
  [v4(198, 51, 100, 0), 24], // documentation
  [v4(203, 0, 113, 0), 24], // documentation
  [v4(224, 0, 0, 0), 4], // multicast
  [v4(240, 0, 0, 0), 4], // reserved, and the broadcast address
];

function inRange(address: number, [base, bits]: Range4): boolean {
  const mask = bits === 0 ? 0 : (~0 << (32 - bits)) >>> 0;
  return (address & mask) >>> 0 === (base & mask) >>> 0;
}

const isPublic4 = (address: number) => !NOT_PUBLIC_4.some((r) => inRange(address, r));

/** A dotted IPv4 address as a number; null when the text is not one. */
function parse4(text: string): number | null {
  const parts = text.split(".");
  if (parts.length !== 4) return null;
  let out = 0;
  for (const p of parts) {
    if (!/^\d{1,3}$/.test(p)) return null;
    const n = Number(p);
    if (n > 255) return null;
    out = out * 256 + n;
  }
  return out;
}

/** An IPv6 address (a trailing dotted IPv4 part allowed) as its 16 bytes; null when it is not one. */
function parse6(text: string): number[] | null {
  let body = text;
  const lastColon = body.lastIndexOf(":");
  if (body.includes(".", lastColon)) {
    const four = parse4(body.slice(lastColon + 1));
    if (four == null) return null;
    body = `${body.slice(0, lastColon + 1)}${(four >>> 16).toString(16)}:${(four & 0xffff).toString(16)}`;
  }
  const halves = body.split("::");
  if (halves.length > 2) return null;
  const groups = (s: string) => (s === "" ? [] : s.split(":"));
  const head = groups(halves[0]);
  const rest = halves.length === 2 ? groups(halves[1]) : [];
  const missing = 8 - head.length - rest.length;
  if (halves.length === 2 ? missing < 1 : missing !== 0) return null;
  const bytes: number[] = [];
  for (const g of [...head, ...Array<string>(halves.length === 2 ? missing : 0).fill("0"), ...rest]) {
    if (!/^[0-9a-f]{1,4}$/.test(g)) return null;
    const n = parseInt(g, 16);
    bytes.push(n >> 8, n & 255);
  }
  return bytes;
}

const v4At = (b: number[], at: number) => ((b[at] << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3]) >>> 0;
const zeros = (b: number[], from: number, to: number) => b.slice(from, to).every((x) => x === 0);

function isPublic6(b: number[]): boolean {
  if (zeros(b, 0, 15)) return false; // ::, ::1
  // ::ffff:a.b.c.d (IPv4-mapped) and ::ffff:0:a.b.c.d (IPv4-translated) reach the IPv4 address
  if (zeros(b, 0, 10) && b[10] === 0xff && b[11] === 0xff) return isPublic4(v4At(b, 12));
  if (zeros(b, 0, 8) && b[8] === 0xff && b[9] === 0xff && b[10] === 0 && b[11] === 0) return isPublic4(v4At(b, 12));
  // 64:ff9b::/96, NAT64: the address behind it decides
  if (b[0] === 0 && b[1] === 0x64 && b[2] === 0xff && b[3] === 0x9b && zeros(b, 4, 12)) return isPublic4(v4At(b, 12));
  // 2002::/16, 6to4: the IPv4 address in bits 16-47 decides
  if (b[0] === 0x20 && b[1] === 0x02) return isPublic4(v4At(b, 2));
  // 2001::/32 (Teredo) and 2001:db8::/32 (documentation)
  if (b[0] === 0x20 && b[1] === 0x01 && ((b[2] === 0 && b[3] === 0) || (b[2] === 0x0d && b[3] === 0xb8))) return false;
  // only 2000::/3 is global unicast (fc00::/7, fe80::/10, ff00::/8 ... are not)
  return (b[0] & 0xe0) === 0x20;
}

/** Whether `url` is an http(s) address whose host, by itself, is public. */
export function isPublicHttpUrl(url: string): boolean {
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    return false;
  }
  if (parsed.protocol !== "http:" && parsed.protocol !== "https:") return false;
  let host = parsed.hostname.trim().toLowerCase();
  if (host.startsWith("[") && host.endsWith("]")) host = host.slice(1, -1);
  if (host === "") return false;
  if (host.includes(":")) {
    const bytes = parse6(host);
    return bytes != null && isPublic6(bytes);
  }
  const name = host.endsWith(".") ? host.slice(0, -1) : host;
  const last = name.slice(name.lastIndexOf(".") + 1);
  if (name === "" || LOCAL_LABELS.has(last)) return false;
  const four = parse4(name);
  return four == null || isPublic4(four);
}
