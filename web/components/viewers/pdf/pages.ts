// A loaded PDF's pages in a scrolling box. Every page is a placeholder of its own size (page 1's
// until the page itself is known); a page is drawn into a canvas when it comes within a view's
// height of the visible part and let go when it moves further away. Over each page lies its text
// (pdf.js's text layer) so it can be selected and found: the pages near the view first, then,
// once the first page is drawn, every other page in the background, one after another.
import { RenderingCancelledException, TextLayer, type PDFDocumentProxy, type PDFPageProxy, type RenderTask } from "pdfjs-dist";

import { canvasSize, pageScale } from "@/lib/viewers/pdf";

/** A page's size at scale 1 (PDF units times its user unit, rotation applied). */
interface PageSize {
  width: number;
  height: number;
  userUnit: number;
}

interface Slot {
  number: number;
  el: HTMLDivElement;
  textEl: HTMLDivElement;
  size: PageSize;
  page: Promise<PDFPageProxy> | null;
  loaded: PDFPageProxy | null;
  canvas: HTMLCanvasElement | null;
  /** The scale the canvas shows; 0 when nothing is drawn. */
  drawn: number;
  task: RenderTask | null;
  /** Counts draws begun and releases, so that a late answer for an older one is dropped. */
  gen: number;
  text: TextLayer | null;
  textState: "none" | "pending" | "done" | "failed";
  near: boolean;
}

export interface PdfPagesOptions {
  /** Once, when the first page has been drawn. */
  onFirstPaint?: () => void;
}

const afterPaint = (f: () => void) => requestAnimationFrame(() => setTimeout(f, 0));

/** Within this distance of the visible part (one view's height above and below) a page is drawn. */
const NEAR = "100% 0px";

function sizeOf(page: PDFPageProxy): PageSize {
  const viewport = page.getViewport({ scale: 1 });
  return { width: viewport.width, height: viewport.height, userUnit: viewport.userUnit };
}

/** Shows `doc`'s pages in `box` (emptied first); `first` is its page 1. Answers the clean-up. */
export function showPages(box: HTMLElement, doc: PDFDocumentProxy, first: PDFPageProxy, options: PdfPagesOptions = {}): () => void {
  const firstSize = sizeOf(first);
  let scale = pageScale(firstSize.width, box.clientWidth);
  let destroyed = false;
  let painted = false;

  const place = (slot: Slot) => {
    const { el, size } = slot;
    el.style.width = `${size.width * scale}px`;
    el.style.height = `${size.height * scale}px`;
    el.style.setProperty("--total-scale-factor", String(scale * size.userUnit));
  };

  box.replaceChildren();
  const slots: Slot[] = [];
  const list = document.createDocumentFragment();
  for (let number = 1; number <= doc.numPages; number++) {
    const el = document.createElement("div");
    el.className = "orv-fv__pdf-page";
    el.dataset.page = String(number);
    const textEl = document.createElement("div");
    textEl.className = "textLayer";
    el.append(textEl);
    const slot: Slot = {
      number,
      el,
      textEl,
      size: firstSize,
      page: number === 1 ? Promise.resolve(first) : null,
      loaded: number === 1 ? first : null,
      canvas: null,
      drawn: 0,
      task: null,
      gen: 0,
      text: null,
      textState: "none",
      near: false,
    };
    place(slot);
    slots.push(slot);
    list.append(el);
  }

  /** The page behind a slot; learning its size resizes the placeholder, keeping the view still. */
  const pageOf = (slot: Slot): Promise<PDFPageProxy> => {
    slot.page ??= doc.getPage(slot.number).then((page) => {
      slot.loaded = page;
      const size = sizeOf(page);
      if (!destroyed && (size.width !== slot.size.width || size.height !== slot.size.height || size.userUnit !== slot.size.userUnit)) {
        const above = slot.el.offsetTop + slot.el.offsetHeight <= box.scrollTop;
        const before = slot.el.offsetHeight;
        slot.size = size;
        place(slot);
        if (above) box.scrollTop += slot.el.offsetHeight - before;
      }
      return page;
    });
    return slot.page;
  };

  const release = (slot: Slot) => {
    slot.gen++;
    slot.task?.cancel();
    slot.task = null;
    if (slot.canvas) {
      // zero-sized first, so the pixels go at once rather than with the element
      slot.canvas.width = slot.canvas.height = 0;
      slot.canvas.remove();
      slot.canvas = null;
    }
    slot.drawn = 0;
    delete slot.el.dataset.drawn;
    if (slot.textState !== "pending") slot.loaded?.cleanup();
  };

  const text = async (slot: Slot): Promise<void> => {
    if (slot.textState !== "none") return;
    slot.textState = "pending";
    try {
      const page = await pageOf(slot);
      if (destroyed) return;
      const layer = new TextLayer({
        textContentSource: page.streamTextContent({ includeMarkedContent: true, disableNormalization: true }),
        container: slot.textEl,
        viewport: page.getViewport({ scale }),
      });
      slot.text = layer;
      await layer.render();
      slot.textState = "done";
      slot.el.dataset.text = "true";
    } catch {
      // a page whose text can't be read still shows its drawing
      slot.textState = "failed";
    }
  };

  /** Draws a near page at the current scale; the drawing replaces the page's old one once complete. */
  const draw = async (slot: Slot): Promise<void> => {
    const gen = ++slot.gen;
    // a page already known is drawn without waiting a turn (page 1's drawing begins at once)
    let page: PDFPageProxy;
    if (slot.loaded) page = slot.loaded;
    else {
      try {
        page = await pageOf(slot);
      } catch {
        slot.el.dataset.failed = "true";
        return;
      }
      if (destroyed || gen !== slot.gen) return;
    }
    const target = scale;
    const viewport = page.getViewport({ scale: target });
    const size = canvasSize(viewport.width, viewport.height, window.devicePixelRatio || 1);
    const canvas = document.createElement("canvas");
    canvas.className = "orv-fv__pdf-canvas";
    canvas.width = size.width;
    canvas.height = size.height;
    const task = page.render({
      canvas,
      viewport,
      transform: size.ratio === 1 ? undefined : [size.ratio, 0, 0, size.ratio, 0, 0],
    });
    slot.task = task;
    try {
      await task.promise;
    } catch (error) {
      canvas.width = canvas.height = 0;
      if (!(error instanceof RenderingCancelledException)) slot.el.dataset.failed = "true";
      return;
    } finally {
      if (slot.task === task) slot.task = null;
    }
    if (destroyed || gen !== slot.gen) {
      canvas.width = canvas.height = 0;
      return;
    }
    if (slot.canvas) {
      slot.canvas.width = slot.canvas.height = 0;
      slot.canvas.replaceWith(canvas);
    } else slot.el.prepend(canvas);
    slot.canvas = canvas;
    slot.drawn = target;
    slot.el.dataset.drawn = "true";
    const first = !painted;
    painted = true;
    // the text once the drawing is on screen: laying it out must not hold up the frame that shows it
    afterPaint(() => {
      void text(slot);
      if (first) void textEverywhere();
    });
    if (first) options.onFirstPaint?.();
  };

  // One page is drawn at a time, the one nearest the middle of the view first: pdf.js's worker
  // reads pages one after another, and a page further off must not hold up the visible one.
  let drawing: Slot | null = null;
  const drawNext = () => {
    if (drawing || destroyed) return;
    drawFrom(nearest());
  };
  const drawFrom = (next: Slot | null) => {
    if (!next) return;
    drawing = next;
    const before = painted;
    void draw(next).finally(() => {
      const after = () => {
        drawing = null;
        drawNext();
      };
      // the frame that shows the first page drawn comes before the next page is read and drawn
      if (!before && painted) afterPaint(after);
      else after();
    });
  };
  const nearest = (): Slot | null => {
    const middle = box.scrollTop + box.clientHeight / 2;
    const distance = (s: Slot) => Math.abs(s.el.offsetTop + s.el.offsetHeight / 2 - middle);
    let next: Slot | null = null;
    for (const slot of slots) {
      if (slot.near && slot.drawn !== scale && !slot.el.dataset.failed && (!next || distance(slot) < distance(next))) next = slot;
    }
    return next;
  };

  /** Every page's text, in order, one at a time, giving the page a turn between pages. */
  const textEverywhere = async () => {
    for (const slot of slots) {
      if (destroyed) return;
      await text(slot);
      await new Promise((resolve) => setTimeout(resolve, 0));
    }
  };

  // Page 1, at the top of the view, is asked of pdf.js's worker before the placeholders are laid
  // out: the worker reads and prepares its drawing meanwhile.
  slots[0].near = true;
  drawFrom(slots[0]);
  box.append(list);

  const observer = new IntersectionObserver(
    (entries) => {
      for (const entry of entries) {
        const slot = slots[Number((entry.target as HTMLElement).dataset.page) - 1];
        if (!slot) continue;
        slot.near = entry.isIntersecting;
        if (!slot.near) release(slot);
      }
      drawNext();
    },
    { root: box, rootMargin: NEAR },
  );
  for (const slot of slots) observer.observe(slot.el);
  // the pages in view are drawn at once, without waiting for the observer's first report
  const height = box.clientHeight;
  for (const slot of slots) {
    const top = slot.el.offsetTop - box.scrollTop;
    if (top > 2 * height) break;
    slot.near = top + slot.el.offsetHeight > -height;
  }
  drawNext();

  /** A new width: every page rescaled around the page at the top of the view, the near ones redrawn. */
  const rescale = () => {
    const next = pageScale(firstSize.width, box.clientWidth);
    if (destroyed || Math.abs(next - scale) < 1e-3) return;
    const top = slots.find((s) => s.el.offsetTop + s.el.offsetHeight > box.scrollTop);
    const into = top ? (box.scrollTop - top.el.offsetTop) / Math.max(1, top.el.offsetHeight) : 0;
    scale = next;
    for (const slot of slots) place(slot);
    if (top) box.scrollTop = top.el.offsetTop + into * top.el.offsetHeight;
    for (const slot of slots) {
      if (slot.text && slot.textState === "done" && slot.loaded) slot.text.update({ viewport: slot.loaded.getViewport({ scale }) });
    }
    // a drawing at the old scale in progress stops; the near pages are drawn again, old drawings shown meanwhile
    drawing?.task?.cancel();
    drawNext();
  };
  let width = box.clientWidth;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const resizes = new ResizeObserver(() => {
    if (box.clientWidth === width) return;
    width = box.clientWidth;
    clearTimeout(timer);
    timer = setTimeout(rescale, 120);
  });
  resizes.observe(box);

  return () => {
    destroyed = true;
    clearTimeout(timer);
    observer.disconnect();
    resizes.disconnect();
    for (const slot of slots) {
      slot.text?.cancel();
      release(slot);
    }
    box.replaceChildren();
    // pdf.js's measuring canvas goes once no text layer is being laid out anywhere
    TextLayer.cleanup();
  };
}
