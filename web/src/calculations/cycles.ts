// Tarjan's strongly-connected components over the definitions, without recursion: a chain of
// thousands of definitions is walked with an explicit stack. Components come out dependencies
// first, which is the order in which the definitions can be evaluated.

export interface Components {
  /** Every component, each referenced component before the ones that reference it. */
  readonly order: readonly (readonly string[])[];
  /** Names in a component of more than one name, or that reference themselves. */
  readonly cycleNames: ReadonlySet<string>;
}

export function stronglyConnected(names: Iterable<string>, edges: (name: string) => readonly string[]): Components {
  const index = new Map<string, number>();
  const low = new Map<string, number>();
  const onStack = new Set<string>();
  const stack: string[] = [];
  const order: string[][] = [];
  const cycleNames = new Set<string>();
  let counter = 0;
  const work: { name: string; targets: readonly string[]; next: number }[] = [];

  const open = (name: string) => {
    index.set(name, counter);
    low.set(name, counter);
    counter += 1;
    stack.push(name);
    onStack.add(name);
    work.push({ name, targets: edges(name), next: 0 });
  };

  for (const root of names) {
    if (index.has(root)) continue;
    open(root);
    while (work.length > 0) {
      const frame = work[work.length - 1]!;
      if (frame.next < frame.targets.length) {
        const target = frame.targets[frame.next++]!;
        if (!index.has(target)) open(target);
        else if (onStack.has(target)) low.set(frame.name, Math.min(low.get(frame.name)!, index.get(target)!));
        continue;
      }
      work.pop();
      const parent = work[work.length - 1];
      if (parent !== undefined) low.set(parent.name, Math.min(low.get(parent.name)!, low.get(frame.name)!));
      if (low.get(frame.name) !== index.get(frame.name)) continue;
      const component: string[] = [];
      for (;;) {
        const member = stack.pop()!;
        onStack.delete(member);
        component.push(member);
        if (member === frame.name) break;
      }
      if (component.length > 1 || frame.targets.includes(frame.name)) for (const member of component) cycleNames.add(member);
      order.push(component);
    }
  }
  return { order, cycleNames };
}
