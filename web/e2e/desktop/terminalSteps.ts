// Steps of the desktop terminal cases: opening a folder, a new terminal tab from the rail, reading
// the panes' screens and typing into a pane.
import { openFolder, shows } from "./steps";
import { type Session, until } from "./webdriver";

export const SCREEN = "return [...document.querySelectorAll('.orv-terminal .xterm-rows')].map((e) => e.textContent).join('\\n')";

export const openFolderAt = (s: Session, at: string) => openFolder(s, at, { shows: ".orv-activitybar", ms: 20_000 });

// The rail's terminal button opens a terminal while none is open, else the sessions popover, whose
// last button opens one.
export async function newTerminal(s: Session): Promise<void> {
  const views = () => s.execute<number>("return document.querySelectorAll('.orv-tsplit').length");
  const before = await views();
  await s.execute(`document.querySelector('.orv-activitybar button[data-rail="terminal"]').click(); return true;`);
  const popover = await until(
    () => s.execute<boolean | null>("return document.querySelector('.orv-agpop__new') ? true : document.querySelector('.orv-termwt') ? false : null"),
    (v) => v !== null,
    3_000,
  );
  if (popover) await s.execute("document.querySelector('.orv-agpop__new').click(); return true;");
  else if (popover === null) await until(views, (n) => n > before, 3_000);
}

export const screen = (s: Session, has: string, ms = 15_000) =>
  until(
    () => s.execute<string>(SCREEN),
    (t) => t.includes(has),
    ms,
  );

export async function typeInto(s: Session, css: string, text: string): Promise<void> {
  await shows(s, css);
  await s.sendKeys(await s.find(css), text);
}
