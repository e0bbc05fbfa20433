// The reference's side of bench/text_bench.cpp: the same four steps on the
// same workload, with the yjs package of tests/interop. Prints one line per
// step: "<step> <mean seconds per run>".
// Usage: node bench/text_bench.mjs <workload.json>
import { readFileSync } from 'node:fs'
import { createRequire } from 'node:module'

const require = createRequire(new URL('../tests/interop/package.json', import.meta.url))
const Y = require('yjs')
const work = JSON.parse(readFileSync(process.argv[2], 'utf8'))

const newDoc = state => {
  const doc = new Y.Doc()
  if (state) Y.applyUpdate(doc, state)
  return doc
}

// One edit of `doc` in its own transaction, and the update of it.
const edit = (doc, [index, insert]) => {
  const before = Y.encodeStateVector(doc)
  const body = doc.getText('body')
  if (insert.length) body.insert(index, insert)
  else body.delete(index, 1)
  return Y.encodeStateAsUpdate(doc, before)
}

const build = () => {
  const doc = new Y.Doc()
  doc.getText('body').insert(0, work.text)
  return Y.encodeStateAsUpdate(doc)
}
const built = build()

let edited = null
const steps = {
  build,
  edits: () => {
    const a = newDoc(built)
    const b = newDoc(built)
    const start = process.hrtime.bigint()
    for (const e of work.edits) Y.applyUpdate(b, edit(a, e))
    edited = a
    return process.hrtime.bigint() - start
  },
  merge: (() => {
    const c = newDoc(built)
    const updates = work.merge_edits.map(e => edit(c, e))
    return () => {
      const doc = newDoc(built)
      for (const u of updates) Y.applyUpdate(doc, u)
      return Y.encodeStateAsUpdate(doc)
    }
  })(),
  encode: () => Y.encodeStateAsUpdate(edited),
}

for (const [name, run] of Object.entries(steps)) {
  const time = () => {
    const start = process.hrtime.bigint()
    const inner = run()
    return typeof inner === 'bigint' ? inner : process.hrtime.bigint() - start
  }
  // Warm up the JIT first, as the C++ side runs its loop many times too.
  for (let i = 0; i < work.warmup; i++) time()
  let total = 0n
  for (let i = 0; i < work.runs; i++) total += time()
  console.log(`${name} ${Number(total) / work.runs / 1e9}`)
}
