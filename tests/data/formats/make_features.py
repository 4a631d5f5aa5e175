# Rewrites the body of a pandoc .docx with the features pandoc cannot write (hidden
# text, fields, moves, deleted paragraph marks, a text box, merged table cells, an
# endnote), keeping pandoc's styles and numbering. Usage: make_features.py in.docx out.docx
import sys, zipfile

W = 'http://schemas.openxmlformats.org/wordprocessingml/2006/main'

def r(text, props=''):
    return f'<w:r>{props and "<w:rPr>" + props + "</w:rPr>"}<w:t xml:space="preserve">{text}</w:t></w:r>'

def p(*runs, ppr=''):
    return f'<w:p>{ppr and "<w:pPr>" + ppr + "</w:pPr>"}{"".join(runs)}</w:p>'

box = ('<w:r><mc:AlternateContent><mc:Choice Requires="wps"><w:drawing><wp:anchor><wp:docPr id="1" name="Box"/>'
       '<a:graphic><a:graphicData uri="http://schemas.microsoft.com/office/word/2010/wordprocessingShape">'
       '<wps:wsp><wps:txbx><w:txbxContent>' + p(r('Text in a box.')) + '</w:txbxContent></wps:txbx></wps:wsp>'
       '</a:graphicData></a:graphic></wp:anchor></w:drawing></mc:Choice><mc:Fallback><w:pict><v:shape><v:textbox>'
       '<w:txbxContent>' + p(r('Text in a box.')) + '</w:txbxContent></v:textbox></v:shape></w:pict></mc:Fallback>'
       '</mc:AlternateContent></w:r>')
dele = lambda t: f'<w:del w:id="9" w:author="Ed" w:date="2024-05-02T10:00:00Z"><w:r><w:delText xml:space="preserve">{t}</w:delText></w:r></w:del>'
markDeleted = '<w:rPr><w:del w:id="8" w:author="Ed" w:date="2024-05-02T10:00:00Z"/></w:rPr>'
cell = lambda body, tcpr='': f'<w:tc><w:tcPr>{tcpr}</w:tcPr>{body}</w:tc>'

body = ''.join([
    p(r('Features'), ppr='<w:pStyle w:val="Heading1"/>'),
    p(r('Hidden: shown'), r(' SECRET', '<w:vanish/>'), r(' text.')),
    p(r('Changed format stays visible.', '<w:b/><w:rPrChange w:id="3" w:author="Ed"><w:rPr><w:vanish/></w:rPr></w:rPrChange>')),
    p(r('Page '), '<w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText xml:space="preserve"> PAGE </w:instrText></w:r>'
      '<w:r><w:fldChar w:fldCharType="separate"/></w:r>', r('7'), '<w:r><w:fldChar w:fldCharType="end"/></w:r>', r(' of the notes.')),
    p(r('Date: '), '<w:fldSimple w:instr=" DATE "><w:r><w:t>2024-05-02</w:t></w:r></w:fldSimple>'),
    p(r('Moved: '), '<w:moveFrom w:id="4" w:author="Ed"><w:r><w:t>old place </w:t></w:r></w:moveFrom>',
      r('stays'), '<w:moveTo w:id="5" w:author="Ed"><w:r><w:t xml:space="preserve">, new place</w:t></w:r></w:moveTo>', r('.')),
    p(r('The first half '), ppr=markDeleted),
    p(r('and the second half are one paragraph.')),
    p(r('Kept before.')),
    p(dele('A paragraph deleted whole.'), ppr=markDeleted),
    p(r('Kept after.')),
    p(r('10\u00a0km, tran\u00adscript, e'), '<w:r><w:noBreakHyphen/></w:r>', r('mail, a'), '<w:r><w:tab/></w:r>', r('b, two  spaces.')),
    p(r('Line one'), '<w:r><w:br/><w:br/></w:r>', r('line two'), '<w:r><w:br/></w:r>'),
    p(r('Anchor of a box.'), box),
    p(r('An endnote here'), '<w:r><w:rPr><w:rStyle w:val="EndnoteReference"/></w:rPr><w:endnoteReference w:id="2"/></w:r>', r('.')),
    p(r('Numbering changed', ''), ppr='<w:pPrChange w:id="6" w:author="Ed"><w:pPr><w:numPr><w:ilvl w:val="0"/><w:numId w:val="1001"/></w:numPr></w:pPr></w:pPrChange>'),
    '<w:tbl><w:tblPr/><w:tblGrid><w:gridCol/><w:gridCol/><w:gridCol/></w:tblGrid>'
    '<w:tr>' + cell(p(r('Wide'))+'', '<w:gridSpan w:val="2"/>') + cell(p(r('C1'))) + '</w:tr>'
    '<w:tr><w:trPr><w:del w:id="7" w:author="Ed"/></w:trPr>' + cell(p(dele('gone'))) + cell(p(dele('row'))) + cell(p(dele('x'))) + '</w:tr>'
    '<w:tr>' + cell(p(r('Tall')), '<w:vMerge w:val="restart"/>') + cell(p(r('B2')) + p(r('second para'))) + cell(p(r('C2'))) + '</w:tr>'
    '<w:tr>' + cell(p(), '<w:vMerge/>') + cell(p(r('B3'))) + cell(p(r('C3'))) + '</w:tr>'
    '</w:tbl>',
    p(r('End.')),
])

ns = ('xmlns:w="%s" xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" '
      'xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" '
      'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
      'xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape" '
      'xmlns:v="urn:schemas-microsoft-com:vml" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
      'mc:Ignorable="wps"' % W)
document = f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<w:document {ns}><w:body>{body}<w:sectPr/></w:body></w:document>'
endnotes = (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<w:endnotes xmlns:w="{W}">'
            '<w:endnote w:type="separator" w:id="-1"><w:p><w:r><w:separator/></w:r></w:p></w:endnote>'
            '<w:endnote w:id="2"><w:p><w:r><w:endnoteRef/></w:r><w:r><w:t xml:space="preserve"> The endnote\'s text.</w:t></w:r></w:p></w:endnote>'
            '</w:endnotes>')

src = zipfile.ZipFile(sys.argv[1])
out = zipfile.ZipFile(sys.argv[2], 'w', zipfile.ZIP_DEFLATED)
for item in src.infolist():
    data = src.read(item.filename)
    if item.filename == 'word/document.xml':
        data = document.encode('utf-8')
    elif item.filename == 'word/_rels/document.xml.rels':
        data = data.replace(b'</Relationships>', b'<Relationship Id="rEnd" Type="http://schemas.openxmlformats.org/'
                            b'officeDocument/2006/relationships/endnotes" Target="endnotes.xml"/></Relationships>')
    elif item.filename == '[Content_Types].xml':
        data = data.replace(b'</Types>', b'<Override PartName="/word/endnotes.xml" ContentType="application/'
                            b'vnd.openxmlformats-officedocument.wordprocessingml.endnotes+xml"/></Types>')
    out.writestr(item, data)
out.writestr('word/endnotes.xml', endnotes)
out.close()
