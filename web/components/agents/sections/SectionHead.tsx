// A section's heading: title, the line under it and its buttons.
import type { ReactNode } from "react";

export function SectionHead({ title, sub, children }: { title: string; sub?: string; children?: ReactNode }) {
  return (
    <header className="orv-hub__head">
      <div>
        <h2 className="orv-hub__title">{title}</h2>
        {sub && <p className="orv-hub__sub">{sub}</p>}
      </div>
      {children && <div className="orv-hub__actions">{children}</div>}
    </header>
  );
}

/** Scrolls to the element of a revealed item and flashes it. */
export function flash(el: HTMLElement | null): void {
  if (!el) return;
  el.scrollIntoView?.({ block: "center", behavior: "smooth" });
  el.classList.remove("orv-hub--flash");
  void el.offsetWidth;
  el.classList.add("orv-hub--flash");
}
