// How a session's output reaches xterm. xterm parses one write whole and paints between writes
// (when a frame is due), so output given in small writes while it is still busy is painted every
// few kilobytes, and painting then takes most of the time. The pacer writes a chunk at once when
// xterm has parsed everything before it; chunks that arrive meanwhile wait and go as one write
// when it is done, at most MAX_WRITE characters at a time (a larger chunk goes in slices of that
// size), so a flood of output is parsed in large writes with a frame painted between them.
//
// Each of those frames costs the page about a quarter of a write's parsing time at 1 MiB (the
// web view restyles, lays out and paints every row), so the writes are allowed to be larger: a
// flood then shows a few frames a second and spends nearly all its time in xterm's parser. A key
// pressed meanwhile waits for the write in hand, a fifth of a second at most.

/** The most text given to xterm in one write: about a fifth of a second of its parsing. */
export const MAX_WRITE = 2 << 20;

export interface OutputPacer {
  /** Queues `data` behind everything given before; resolves once xterm has parsed it. */
  write(data: string): Promise<void>;
  /** The terminal is gone: every promise still open resolves now, and later writes are dropped. */
  dispose(): void;
}

interface Waiting {
  data: string;
  done: () => void;
}

export function createOutputPacer(
  write: (data: string, parsed: () => void) => void,
  maxWrite: number = MAX_WRITE,
): OutputPacer {
  const queue: Waiting[] = [];
  let busy = false;
  let disposed = false;
  let inXterm: Array<() => void> = [];

  // Takes up to maxWrite characters off the queue: whole chunks while they fit, or a slice of a
  // first chunk longer than that; answers the text and the chunks it finished.
  const take = (): [string, Array<() => void>] => {
    const head = queue[0];
    if (head.data.length > maxWrite) {
      const slice = head.data.slice(0, maxWrite);
      head.data = head.data.slice(maxWrite);
      return [slice, []];
    }
    const parts: string[] = [];
    const finished: Array<() => void> = [];
    let size = 0;
    while (queue.length > 0 && (parts.length === 0 || size + queue[0].data.length <= maxWrite)) {
      const next = queue.shift()!;
      parts.push(next.data);
      finished.push(next.done);
      size += next.data.length;
    }
    return [parts.length === 1 ? parts[0] : parts.join(""), finished];
  };

  const pump = () => {
    if (queue.length === 0) {
      busy = false;
      return;
    }
    busy = true;
    const [text, finished] = take();
    inXterm = finished;
    write(text, () => {
      if (disposed) return;
      inXterm = [];
      for (const done of finished) done();
      pump();
    });
  };

  return {
    write(data) {
      if (disposed) return Promise.resolve();
      return new Promise<void>((resolve) => {
        queue.push({ data, done: resolve });
        if (!busy) pump();
      });
    },
    dispose() {
      if (disposed) return;
      disposed = true;
      for (const done of inXterm) done();
      for (const { done } of queue.splice(0)) done();
      inXterm = [];
    },
  };
}
