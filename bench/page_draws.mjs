// The browser terminal's page drawing, watched from outside: installed
// before the page's own scripts, a mutation observer notes each end of the
// page's drawing (where it sets the canvas's data-sequence) and a capture
// listener the last key event, in the page's clock; the wall-clock time of
// the last drawing is performance.timeOrigin + last.
export function watchDraws(page) {
  return page.evaluateOnNewDocument(() => {
    window.__draws = { count: 0, last: 0, key: 0, origin: performance.timeOrigin };
    new MutationObserver(() => {
      window.__draws.count += 1;
      window.__draws.last = performance.now();
    }).observe(document, { attributes: true, subtree: true, attributeFilter: ['data-sequence'] });
    window.addEventListener('keydown', (e) => { window.__draws.key = e.timeStamp; }, true);
  });
}

export const draws = (page) => page.evaluate(() => ({ ...window.__draws }));

// Resolves with the drawing state once no frame was drawn for `quietMs`.
export async function lastDraw(page, quietMs = 1000) {
  let last = await draws(page);
  for (;;) {
    await new Promise((r) => setTimeout(r, quietMs));
    const now = await draws(page);
    if (now.count === last.count) return now;
    last = now;
  }
}
