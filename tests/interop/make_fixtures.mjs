// Writes the reference-generated fixtures that the C++ tests of the text
// documents read (tests/data/text/*.json), so that interop is checked where
// node is not at hand. Deterministic: running it again writes the same files.
// Usage: node tests/interop/make_fixtures.mjs
import { mkdirSync, writeFileSync } from 'node:fs'
import * as Y from 'yjs'
import { ReferenceReplica, b64, rng, runSession } from './replicas.mjs'

const out = new URL('../data/text/', import.meta.url)
mkdirSync(out, { recursive: true })
const write = (name, value) => writeFileSync(new URL(name, out), JSON.stringify(value, null, 1) + '\n')

const seedState = text => {
  const doc = new Y.Doc()
  doc.clientID = 0
  if (text.length) doc.getText('body').insert(0, text)
  return Y.encodeStateAsUpdate(doc)
}

const seedTexts = ['', 'a', 'the cat sat', 'café au lait', 'emoji 😀 and 𝄞 clef', 'line one\nline two\r\n\ttab', '中文字符和 ASCII']
write('seeds.json', seedTexts.map(text => ({ text, state: b64(seedState(text)) })))

// What one replica of a random session received, in its order (late, out of
// order, duplicated), with the text and the state it ended with.
const sessions = []
for (let s = 1; s <= 12; s++) {
  const random = rng(9000 + s)
  const seedText = random.pick(seedTexts)
  const seed = seedState(seedText)
  const replicas = [0, 1, 2].map(i => new ReferenceReplica(10 + i, seed))
  const log = await runSession(random, replicas, 60)
  const witness = new ReferenceReplica(99, seed)
  for (const u of log[0]) await witness.apply(u)
  sessions.push({ seed: seedText, updates: log[0].map(b64), text: await witness.text(), state: b64(await witness.encode()) })
}
write('sessions.json', sessions)

// Concurrent insertions at one place by clients 3, 1, 4 and 2.
{
  const seed = seedState('ab')
  const updates = [[3, 'X'], [1, 'YY'], [4, '😀'], [2, 'Z z']].map(([client, text]) => {
    const r = new ReferenceReplica(client, seed)
    const before = Y.encodeStateVector(r.doc)
    r.body.insert(1, text)
    return Y.encodeStateAsUpdate(r.doc, before)
  })
  const all = new ReferenceReplica(50, seed)
  updates.forEach(u => all.apply(u))
  write('concurrent.json', { seed: 'ab', updates: updates.map(b64), text: all.body.toString() })
}

// Edits of the reference that cut a surrogate pair in two (its positions are
// UTF-16 units): the halves become replacement characters.
{
  const seed = seedState('x😀y')
  const edit = (client, change) => {
    const r = new ReferenceReplica(client, seed)
    const before = Y.encodeStateVector(r.doc)
    change(r.body)
    return Y.encodeStateAsUpdate(r.doc, before)
  }
  const updates = [edit(5, body => body.insert(2, 'Q')), edit(6, body => body.delete(2, 1))]
  const all = new ReferenceReplica(50, seed)
  updates.forEach(u => all.apply(u))
  write('surrogates.json', { seed: 'x😀y', updates: updates.map(b64), text: all.body.toString() })
}

// Updates a plain text root cannot take.
const foreign = [
  ['formatted text', doc => doc.getText('body').insert(0, 'bold', { bold: true })],
  ['an embed', doc => doc.getText('body').insertEmbed(0, { image: 'x' })],
  ['another root text', doc => doc.getText('title').insert(0, 'x')],
  ['a map entry', doc => doc.getMap('meta').set('k', 'v')],
  ['an array of values', doc => doc.getArray('list').push([1, 'two', { three: [3] }])],
  ['a nested text', doc => doc.getMap('meta').set('t', new Y.Text('inner'))],
  ['an XML element', doc => doc.getXmlFragment('xml').insert(0, [new Y.XmlElement('p')])],
  ['binary content', doc => doc.getArray('list').push([new Uint8Array([1, 2, 3])])],
].map(([name, make]) => {
  const doc = new Y.Doc()
  doc.clientID = 7
  make(doc)
  return { name, update: b64(Y.encodeStateAsUpdate(doc)) }
})
write('foreign.json', foreign)
