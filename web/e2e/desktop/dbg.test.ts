import { it } from "vitest";
import { Driver, tempHome } from "./webdriver";
it("dbg", async () => {
  const home = tempHome();
  const d = await Driver.start(home.env);
  const s = await d.newSession();
  await s.waitForPage();
  const r = await s.executeAsync(`const done = arguments[arguments.length-1];
    const o = window.__ORVANE__; const out = {has: !!o, label: o && o.label};
    (async () => {
      try { out.set = await o.invoke("set_ui_lang", {lang: "ko"}); } catch (e) { out.setErr = String(e); }
      try { out.unk = await o.invoke("set_ui_Lang", {}); } catch (e) { out.unkErr = String(e); }
      try { out.acl = await o.invoke("plugin:window|close", {}); } catch (e) { out.aclErr = String(e); }
      const t0 = performance.now(); for (let i = 0; i < 500; i++) { await o.invoke("set_ui_lang", {lang:"en"}); } out.per = (performance.now()-t0)/500;
      done(out);
    })();`);
  console.log(JSON.stringify(r));
  await s.end(); d.stop();
});
