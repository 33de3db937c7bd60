// A JSON array read as its text arrives in pieces. Each piece answers the elements it completes,
// parsed by the platform's JSON.parse a run of whole elements at a time, so that a long answer is
// parsed while the rest of it is still on its way, into the values JSON.parse gives for the whole
// text.
//
// A run ends at a separator between two elements. The reader first guesses the last one in each
// piece without reading the piece (for an array of objects, the last comma between "}" and "{")
// and lets JSON.parse check the guess: a comma inside an element or a string leaves the run with a container or a string
// open, which JSON.parse refuses. After one refused guess (or for a text it cannot guess in) the
// reader follows strings and nesting byte by byte for the rest of the text instead.

const QUOTE = 34;
const BACKSLASH = 92;
const COMMA = 44;
const OPEN_ARRAY = 91;
const CLOSE_ARRAY = 93;
const OPEN_OBJECT = 123;
const CLOSE_OBJECT = 125;
const BOM = [0xef, 0xbb, 0xbf];

const isSpace = (c: number) => c === 32 || c === 10 || c === 13 || c === 9;
/** The byte that closes an element opened by `c` (objects, arrays and strings), or -1. */
const closerOf = (c: number) => (c === OPEN_OBJECT ? CLOSE_OBJECT : c === OPEN_ARRAY ? CLOSE_ARRAY : c === QUOTE ? QUOTE : -1);

// Where the reader is in the array's text: before the opening bracket (a byte order mark and
// white space may come first), inside the array, after the closing bracket (only white space may
// follow).
const START = 0;
const INSIDE = 1;
const DONE = 2;

export class JsonArrayReader<T = unknown> {
  private at: number = START;
  /** How many bytes of a byte order mark were read (3 once none can come). */
  private bom = 0;
  /** The bytes since the last separator parsed up to, in the pieces they came in. */
  private held: Uint8Array[] = [];
  /** Separators are guessed (until a guess is refused). */
  private guessing = true;
  /** The first byte of the first element, once read: guesses look for an element like it. */
  private opener = -1;
  // While following the text byte by byte: the brackets and braces open inside the elements,
  // whether in a string, whether the last byte read was a backslash escaping the next one, and
  // whether a separator was read after the last run parsed (so an element must follow).
  private depth = 0;
  private inString = false;
  private escaped = false;
  private wantElement = false;
  private readonly decoder = new TextDecoder();

  /** Reads the next piece of the text; answers the elements it completes, in order. */
  push(piece: Uint8Array): T[] {
    let from = 0;
    if (this.at === START) {
      from = this.open(piece);
      if (this.at === START) return [];
    }
    if (!this.guessing) return this.follow(piece, from);
    if (this.opener < 0) this.opener = firstByte(piece, from);
    const cut = lastGuess(piece, from, this.opener);
    if (cut < 0) {
      this.hold(piece, from);
      return [];
    }
    const run = this.take(piece.subarray(from, cut));
    let values: T[];
    try {
      values = JSON.parse(`[${this.decoder.decode(run)}]`) as T[];
    } catch {
      // a wrong guess, or a text that is not JSON: follow it from the last separator parsed up to
      this.guessing = false;
      const out = this.follow(run, 0);
      for (const v of this.follow(piece, cut)) out.push(v);
      return out;
    }
    this.hold(piece, cut + 1);
    return values;
  }

  /** The text has ended: answers the last elements, or fails unless the array was closed. */
  end(): T[] {
    if (this.at === START) throw new SyntaxError("Unexpected end of JSON input");
    if (!this.guessing) {
      if (this.at !== DONE) throw new SyntaxError("Unexpected end of JSON input");
      return [];
    }
    // the rest holds the last elements, the closing bracket and what follows it
    this.at = DONE;
    return JSON.parse(`[${this.decoder.decode(this.take(null))}`) as T[];
  }

  /** Skips a byte order mark and white space to the opening bracket; answers where the array's text begins. */
  private open(piece: Uint8Array): number {
    let i = 0;
    // a UTF-8 byte order mark at the very start, which the platform's own decoding drops
    while (this.bom < 3 && i < piece.length) {
      if (piece[i] !== BOM[this.bom]) {
        if (this.bom > 0) throw new SyntaxError("Unexpected token in JSON");
        break;
      }
      this.bom++;
      i++;
    }
    if (i < piece.length) this.bom = 3;
    for (; i < piece.length; i++) {
      const c = piece[i];
      if (isSpace(c)) continue;
      if (c !== OPEN_ARRAY) throw new SyntaxError(`Unexpected token '${String.fromCharCode(c)}': the JSON text is not an array`);
      this.at = INSIDE;
      return i + 1;
    }
    return i;
  }

  private hold(piece: Uint8Array, from: number): void {
    if (from < piece.length) this.held.push(from === 0 ? piece : piece.subarray(from));
  }

  /** The held bytes followed by `last`, as one array; nothing is held afterwards. */
  private take(last: Uint8Array | null): Uint8Array {
    const parts = this.held;
    this.held = [];
    if (last) parts.push(last);
    if (parts.length === 1) return parts[0];
    let size = 0;
    for (const p of parts) size += p.length;
    const bytes = new Uint8Array(size);
    let at = 0;
    for (const p of parts) {
      bytes.set(p, at);
      at += p.length;
    }
    return bytes;
  }

  /** Reads `piece` from `from` byte by byte; answers the elements completed in it. */
  private follow(piece: Uint8Array, from: number): T[] {
    if (this.at === DONE) {
      trailing(piece, from);
      return [];
    }
    const { cut, closed } = this.scan(piece, from);
    if (cut < 0) {
      this.hold(piece, from);
      return [];
    }
    const values = JSON.parse(`[${this.decoder.decode(this.take(piece.subarray(from, cut)))}]`) as T[];
    // an empty run is right only as a whole empty array: "[]", never "[,", ",," or ",]"
    if (values.length === 0 && (this.wantElement || !closed)) throw new SyntaxError("Unexpected token in JSON: a missing array element");
    if (closed) {
      this.at = DONE;
      trailing(piece, cut + 1);
    } else {
      this.wantElement = true;
      this.hold(piece, cut + 1);
    }
    return values;
  }

  /**
   * Follows the text from `from`; answers the last separator between elements in the piece (or
   * the array's closing bracket, then `closed`), -1 when there is none.
   */
  private scan(piece: Uint8Array, from: number): { cut: number; closed: boolean } {
    let { depth, inString, escaped } = this;
    let cut = -1;
    let closed = false;
    const n = piece.length;
    let i = from;
    while (i < n) {
      if (inString) {
        if (escaped) {
          escaped = false;
          i++;
          continue;
        }
        const q = piece.indexOf(QUOTE, i);
        if (q < 0) {
          // the string goes on in the next piece; a trailing odd run of backslashes escapes its first byte
          let k = n - 1;
          while (k >= i && piece[k] === BACKSLASH) k--;
          escaped = (n - 1 - k) % 2 === 1;
          i = n;
          break;
        }
        let k = q - 1;
        while (k >= i && piece[k] === BACKSLASH) k--;
        // an odd run of backslashes before the quote escapes it
        if ((q - 1 - k) % 2 === 0) inString = false;
        i = q + 1;
        continue;
      }
      const c = piece[i];
      if (c === QUOTE) inString = true;
      else if (c === OPEN_OBJECT || c === OPEN_ARRAY) depth++;
      else if (c === CLOSE_OBJECT || c === CLOSE_ARRAY) {
        if (depth > 0) depth--;
        else if (c === CLOSE_ARRAY) {
          cut = i;
          closed = true;
          break;
        } else throw new SyntaxError("Unexpected token '}' in JSON");
      } else if (c === COMMA && depth === 0) cut = i;
      i++;
    }
    this.depth = depth;
    this.inString = inString;
    this.escaped = escaped;
    return { cut, closed };
  }
}

/** The first byte from `from` on that is not white space, or -1. */
function firstByte(piece: Uint8Array, from: number): number {
  for (let i = from; i < piece.length; i++) if (!isSpace(piece[i])) return piece[i];
  return -1;
}

/**
 * The last comma of the piece from `from` on that stands between the end of an element and the
 * start of the next, for elements that open with `opener` ("}" and "{" for objects), or -1.
 */
function lastGuess(piece: Uint8Array, from: number, opener: number): number {
  const closer = closerOf(opener);
  if (closer < 0) return -1;
  let p = piece.length - 2;
  while (p > from) {
    p = piece.lastIndexOf(COMMA, p);
    if (p <= from) return -1;
    if (piece[p - 1] === closer && piece[p + 1] === opener) return p;
    p--;
  }
  return -1;
}

function trailing(piece: Uint8Array, from: number): void {
  for (let i = from; i < piece.length; i++) {
    if (!isSpace(piece[i])) throw new SyntaxError("Unexpected non-whitespace character after JSON");
  }
}

/**
 * Reads a whole JSON array from a stream of its text, parsing as the pieces arrive; `arrived`
 * (when given) hears the elements of each piece as they are parsed, before the whole is read.
 */
export async function readJsonArray<T>(body: ReadableStream<Uint8Array>, arrived?: (elements: readonly T[]) => void): Promise<T[]> {
  const reader = new JsonArrayReader<T>();
  const out: T[] = [];
  const add = (got: T[]) => {
    for (let i = 0; i < got.length; i++) out.push(got[i]);
    if (arrived && got.length > 0) arrived(got);
  };
  const source = body.getReader();
  try {
    for (;;) {
      const { done, value } = await source.read();
      if (done) break;
      add(reader.push(value));
    }
    add(reader.end());
  } catch (error) {
    // a text that is not the array expected: the rest of it is not waited for
    void source.cancel().catch(() => {});
    throw error;
  }
  return out;
}
