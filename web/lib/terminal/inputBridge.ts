// Korean input methods in the terminal. xterm alone loses or doubles Hangul in the system web view:
// the composed text may never reach it, or reach it twice (its own copy and the input method's),
// and a synthetic replacement may leave a lone jamo behind. The bridge sits between xterm's data
// and the session: it watches the hidden text area's composition and input events, sends a
// composition that xterm did not deliver after 50 ms, and drops the copies. A pure state machine
// over the event sequence; `attachInputBridge` wires it to a text area.

const JAMO = /[\u1100-\u11FF\u3130-\u318F\uA960-\uA97F\uD7B0-\uD7FF]/;
const SYLLABLE = /^[\uAC00-\uD7A3]$/;
export const COMPOSITION_FALLBACK_MS = 50;

export const hasJamo = (text: string) => JAMO.test(text);
export const isSyllable = (text: string) => SYLLABLE.test(text);
const sameText = (a: string, b: string) => a.replace(/\u00a0/g, " ") === b.replace(/\u00a0/g, " ");

export interface BridgeDeps {
  send(data: string): void;
  setTimer(run: () => void, ms: number): unknown;
  clearTimer(handle: unknown): void;
}

export interface InputBridge {
  compositionStart(): void;
  compositionEnd(data: string, areaValue: string): void;
  beforeInput(inputType: string, data: string | null, isComposing: boolean): void;
  input(inputType: string, data: string | null, isComposing: boolean): void;
  blur(): void;
  /** Data from xterm (typed, pasted, control sequences, its own replies). */
  data(data: string): void;
  detach(): void;
}

export function createInputBridge(deps: BridgeDeps): InputBridge {
  let composing = false;
  let pendingComposition: string | null = null;
  let timer: unknown = null;
  let pendingReplacement: string | null = null;
  let synthetic = false;
  let lastSyllable: string | null = null;

  const clearTimer = () => {
    if (timer !== null) deps.clearTimer(timer);
    timer = null;
  };
  const flushReplacement = () => {
    if (pendingReplacement === null) return;
    const text = pendingReplacement;
    pendingReplacement = null;
    deps.send(text);
  };

  return {
    compositionStart() {
      if (pendingComposition !== null) {
        const text = pendingComposition;
        pendingComposition = null;
        deps.send(text);
      }
      clearTimer();
      composing = true;
    },
    compositionEnd(data, areaValue) {
      composing = false;
      const text = data || areaValue;
      if (!text) return;
      pendingComposition = text;
      clearTimer();
      timer = deps.setTimer(() => {
        timer = null;
        if (pendingComposition === null) return;
        const pending = pendingComposition;
        pendingComposition = null;
        deps.send(pending);
      }, COMPOSITION_FALLBACK_MS);
    },
    beforeInput(inputType, data, isComposing) {
      if (inputType !== "insertText" || isComposing) {
        if (inputType === "insertText" && lastSyllable !== null) lastSyllable = null;
        return;
      }
      lastSyllable = null;
      if (pendingReplacement !== null && data && data !== pendingReplacement) flushReplacement();
      if (data && hasJamo(data)) synthetic = true;
    },
    input(inputType, data, isComposing) {
      if (isComposing || inputType !== "insertReplacementText" || !data) return;
      if (lastSyllable !== null) return; // a stale replacement of a syllable already written
      pendingReplacement = data;
      synthetic = true;
    },
    blur() {
      composing = false;
      flushReplacement();
    },
    data(data) {
      if (data.startsWith("\x1b")) {
        deps.send(data);
        return;
      }
      if (composing) return;
      if (synthetic && hasJamo(data)) return;
      if (pendingComposition !== null && sameText(pendingComposition, data)) {
        pendingComposition = null;
        clearTimer();
      }
      if (pendingReplacement !== null) {
        if (pendingReplacement === data) {
          pendingReplacement = null;
          synthetic = false;
        } else flushReplacement();
      }
      deps.send(data);
      lastSyllable = !synthetic && isSyllable(data) ? data : null;
    },
    detach() {
      clearTimer();
      pendingComposition = null;
      flushReplacement();
    },
  };
}

/**
 * Feeds the text area's events to the bridge. The listeners are capturing ones, so they see each
 * event before xterm's own listeners on the same element. Returns the function that removes them.
 */
export function attachInputBridge(area: HTMLTextAreaElement, bridge: InputBridge): () => void {
  const on: Array<[string, (e: Event) => void]> = [
    ["compositionstart", () => bridge.compositionStart()],
    ["compositionend", (e) => bridge.compositionEnd((e as CompositionEvent).data ?? "", area.value)],
    ["beforeinput", (e) => bridge.beforeInput((e as InputEvent).inputType, (e as InputEvent).data, (e as InputEvent).isComposing)],
    ["input", (e) => bridge.input((e as InputEvent).inputType, (e as InputEvent).data, (e as InputEvent).isComposing)],
    ["blur", () => bridge.blur()],
  ];
  for (const [name, fn] of on) area.addEventListener(name, fn, true);
  return () => {
    for (const [name, fn] of on) area.removeEventListener(name, fn, true);
    bridge.detach();
  };
}

/** The key test before xterm: Shift+Enter alone, outside a composition, sends ESC CR instead. */
export function isShiftEnter(e: Pick<KeyboardEvent, "key" | "shiftKey" | "ctrlKey" | "metaKey" | "altKey" | "isComposing">): boolean {
  return e.key === "Enter" && e.shiftKey && !e.ctrlKey && !e.metaKey && !e.altKey && !e.isComposing;
}

export const SHIFT_ENTER_DATA = "\x1b\r";
