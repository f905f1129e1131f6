// A small Chrome DevTools Protocol client over --remote-debugging-pipe: the load
// benchmark needs every target the page makes (service worker, workers) throttled
// alike, which takes flat sessions a test driver does not hand out.
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

export class Cdp {
  constructor(write, read) {
    this.write = write;
    this.next = 1;
    this.pending = new Map();
    this.listeners = new Set();
    let text = "";
    read.setEncoding("utf8");
    read.on("data", (chunk) => {
      text += chunk;
      for (let end; (end = text.indexOf("\0")) >= 0; text = text.slice(end + 1)) this.dispatch(JSON.parse(text.slice(0, end)));
    });
  }

  send(method, params = {}, sessionId = undefined) {
    const id = this.next++;
    this.write.write(JSON.stringify({ id, method, params, sessionId }) + "\0");
    return new Promise((resolve, reject) => this.pending.set(id, { resolve, reject, method }));
  }

  // Calls `fn(message)` for every event; returns a function that stops it.
  on(fn) {
    this.listeners.add(fn);
    return () => this.listeners.delete(fn);
  }

  dispatch(message) {
    if (message.id !== undefined) {
      const call = this.pending.get(message.id);
      this.pending.delete(message.id);
      if (message.error) call.reject(new Error(`${call.method}: ${message.error.message}`));
      else call.resolve(message.result);
      return;
    }
    for (const fn of [...this.listeners]) fn(message);
  }
}

export function chromiumPath() {
  return process.env.CHROMIUM || "/usr/bin/chromium";
}

// Starts a headless Chromium with a fresh profile; `close()` ends it and removes the profile.
export async function launch(extraArgs = []) {
  const profile = mkdtempSync(join(tmpdir(), "popjoy-chromium-"));
  const args = [
    "--headless", "--remote-debugging-pipe", `--user-data-dir=${profile}`, "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync", "--disable-quic",
    // No GPU here: WebGL runs on SwiftShader only when allowed to.
    "--enable-unsafe-swiftshader",
    ...(process.getuid?.() === 0 ? ["--no-sandbox"] : []),
    ...extraArgs, "about:blank",
  ];
  const proc = spawn(chromiumPath(), args, { stdio: ["ignore", "ignore", "pipe", "pipe", "pipe"] });
  let stderr = "";
  proc.stdio[2].on("data", (d) => { stderr = (stderr + d).slice(-4000); });
  const cdp = new Cdp(proc.stdio[3], proc.stdio[4]);
  const exited = new Promise((resolve) => proc.on("exit", resolve));
  await Promise.race([
    cdp.send("Browser.getVersion"),
    exited.then(() => { throw new Error(`chromium did not start: ${stderr}`); }),
  ]);
  cdp.close = async () => {
    cdp.send("Browser.close").catch(() => {});
    await Promise.race([exited, new Promise((r) => setTimeout(r, 3000))]);
    proc.kill("SIGKILL");
    rmSync(profile, { recursive: true, force: true });
  };
  return cdp;
}
