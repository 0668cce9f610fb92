/** A run's id: "exec_", the time in milliseconds, "_" and 5 random base-36 characters. */
export function newExecutionId(now: number = Date.now()): string {
  let random = '';
  while (random.length < 5) random += Math.random().toString(36).slice(2);
  return `exec_${now}_${random.slice(0, 5)}`;
}
