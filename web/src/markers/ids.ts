// Ids the page makes for markers given without one.

export function newMarkerId(now: number = Date.now()): string {
  let random = '';
  while (random.length < 6) random += Math.random().toString(36).slice(2);
  return `marker_${now}_${random.slice(0, 6)}`;
}
